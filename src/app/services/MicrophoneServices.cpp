/*
 * The base answer: microphone authorization always reads as not determined.
 */
#include "app/services/MicrophoneServices.h"

#include "app/AppPermissionHelper.h"

MicrophoneAuthorization MicrophoneServices::microphoneAuthorization() const
{
    return MicrophoneAuthorization::notDetermined;
}
