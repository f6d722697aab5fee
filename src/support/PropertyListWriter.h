#pragma once

#include <QByteArray>
#include <QVariantMap>

// Settings as an XML property list (version 1.0), keys sorted.
namespace PropertyListWriter {
QByteArray xml(const QVariantMap &dictionary);
}
