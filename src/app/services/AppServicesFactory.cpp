#include "app/services/AppServicesFactory.h"

AppServices makeAppServices()
{
    AppServices services;
    services.completeWithDefaults();
    return services;
}
