#pragma once

#include <QString>

#include <optional>

class QScreen;

// A display's stable identifier, the key of every per-display overlay setting: the MD5 of its
// manufacturer, model and serial number (from EDID), else of its name, written as upper-case
// 8-4-4-4-12 hexadecimal text.
namespace DisplayIdentifier {

// Empty when nothing identifies the display.
QString fromDescription(const QString &manufacturer, const QString &model, const QString &serialNumber,
                        const QString &name);

// NSScreen.uniqueID: none for a null screen or one without any description.
std::optional<QString> uniqueID(const QScreen *screen);

} // namespace DisplayIdentifier
