#pragma once

#include <QString>
#include <QVariant>

// Stored types of entity attributes. In memory: uuid = QUuid, int16 = qint16 (held as int),
// boolean = bool, text = QString, date = QDateTime, url = QUrl; a null QVariant is an absent value.
enum class AttributeType { uuid, int16, boolean, text, date, url };

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::text;
    // Value of a new object; int16 and boolean attributes always have one.
    QVariant defaultValue;
};
