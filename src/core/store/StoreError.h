#pragma once

#include <QString>
#include <QStringList>

// Why the store could not do what was asked. `code` is the SQLite result code (0 for errors of our
// own, such as a validation failure); `details` lists one text per failed object of a validation.
struct StoreError {
    int code = 0;
    QString message;
    QStringList details;

    QString description() const
    {
        QString text = QStringLiteral("StoreError(code: %1, message: %2)").arg(code).arg(message);
        if (!details.isEmpty())
            text += QStringLiteral(", details: [") + details.join(QStringLiteral("; ")) + QLatin1Char(']');
        return text;
    }
};
