#pragma once

#include <QString>
#include <QtGlobal>

// The numeric settings' text: an optional sign and decimal digits that fit a signed 64-bit integer;
// anything else (and the empty text) reads as 0.
namespace SettingsIntegerField {

qint64 parse(const QString &text);

} // namespace SettingsIntegerField
