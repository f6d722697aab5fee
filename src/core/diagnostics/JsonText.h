#pragma once

#include <QByteArray>
#include <QString>

// Pieces of JSON text for encoders that must keep their keys in a given order (QJsonObject sorts).
namespace JsonText {
QByteArray string(const QString &text);
QByteArray number(double value);
QByteArray boolean(bool value);
} // namespace JsonText
