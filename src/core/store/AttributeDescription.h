#pragma once

#include <QString>
#include <QVariant>

// Stored types of entity attributes. Objects hold values in their stored form, so rows load without
// parsing: uuid = upper-case text without braces, int16 = int, boolean = bool, text = QString,
// date = milliseconds since the epoch (qint64), url = fully encoded text; a null QVariant is an
// absent value. The typed accessors of the entities convert.
enum class AttributeType { uuid, int16, boolean, text, date, url };

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::text;
    // Value of a new object; int16 and boolean attributes always have one.
    QVariant defaultValue;
};
