/*
 * Gives each usability warning its fixed sort order, a plain English title for log lines, a
 * message saying what the permission is for and a hint on how the desktop session can provide it.
 * Messages and hints are translated through QCoreApplication with the "UsabilityWarning" context,
 * except the microphone and accessibility messages, which come from AppConstants.
 */
#include "support/UsabilityWarning.h"

#include "core/AppConstants.h"

#include <QCoreApplication>

namespace UsabilityWarnings {

const QList<UsabilityWarning> &allCases()
{
    // Built once on first use and returned by reference; this order is the sort order that
    // sortedActiveWarnings() and the banner follow.
    static const QList<UsabilityWarning> cases{UsabilityWarning::microphone, UsabilityWarning::accessibility,
                                               UsabilityWarning::screenCapture};
    return cases;
}

QString title(UsabilityWarning warning)
{
    switch (warning) {
    case UsabilityWarning::microphone:
        return QStringLiteral("Microphone Warning");
    case UsabilityWarning::accessibility:
        return QStringLiteral("Accessibility Warning");
    case UsabilityWarning::screenCapture:
        return QStringLiteral("Screen Capture Warning");
    }
    // Reached only for a value outside the enum: an empty title.
    return {};
}

QString message(UsabilityWarning warning)
{
    switch (warning) {
    case UsabilityWarning::microphone:
        return AppConstants::localizedMicrophoneUsageFallback();
    case UsabilityWarning::accessibility:
        return AppConstants::localizedAccessibilityUsageFallback();
    case UsabilityWarning::screenCapture:
        // Looked up in the installed translators; without a matching translation the English
        // source text is returned.
        return QCoreApplication::translate("UsabilityWarning", "Please allow Screen & System Audio Recording to "
                                                               "allow recording in the Files menu.");
    }
    return {};
}

QString helpText(UsabilityWarning warning)
{
    // No per-application grants on Linux: the desktop session itself has to offer the facility.
    switch (warning) {
    case UsabilityWarning::microphone:
        return QCoreApplication::translate("UsabilityWarning",
                                           "Start a sound server (PulseAudio or PipeWire) with an input source.");
    case UsabilityWarning::accessibility:
        return QCoreApplication::translate("UsabilityWarning",
                                           "Run Ordella in an X11 session with the XTest and XInput2 extensions.");
    case UsabilityWarning::screenCapture:
        return QCoreApplication::translate("UsabilityWarning",
                                           "Let the sound server offer a monitor source of your output device.");
    }
    // Reached only for a value outside the enum: an empty hint.
    return {};
}

} // namespace UsabilityWarnings
