#include "platform/pulse/PulseLibrary.h"

#include <QLibrary>
#include <QStringList>

const PulseLibrary &libpulse()
{
    static const PulseLibrary library = [] {
        PulseLibrary loaded;
        // Never unloaded: the sound server thread and its callbacks run until the process ends.
        QLibrary file(QStringLiteral("pulse"), 0);
        if (!file.load()) {
            loaded.error = file.errorString();
            return loaded;
        }
        QStringList missing;
#define ORDELLA_PULSE_RESOLVE(name)                                                                                    \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(file.resolve(#name));                                        \
    if (!loaded.name)                                                                                                  \
        missing << QStringLiteral(#name);
        ORDELLA_PULSE_FUNCTIONS(ORDELLA_PULSE_RESOLVE)
#undef ORDELLA_PULSE_RESOLVE
        if (!missing.isEmpty()) {
            loaded = PulseLibrary{};
            loaded.error = file.fileName() + QStringLiteral(" lacks ") + missing.join(QStringLiteral(", "));
        }
        return loaded;
    }();
    return library;
}
