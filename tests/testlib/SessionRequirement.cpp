/*
 * Any non-empty value except "0" makes the session required, "false" included.
 */
#include "testlib/SessionRequirement.h"

#include <QByteArray>
#include <QtGlobal>

namespace TestEnvironment {

bool sessionRequired()
{
    const QByteArray value = qgetenv("ORDELLA_REQUIRE_SESSION");
    return !value.isEmpty() && value != "0";
}

} // namespace TestEnvironment
