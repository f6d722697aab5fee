/*
 * Derives a display key by hashing the display's description with MD5 and writing the hash as
 * upper-case hexadecimal in 8-4-4-4-12 groups. uniqueID() applies this to a QScreen.
 */
#include "overlays/DisplayIdentifier.h"

#include <QCryptographicHash>
#include <QScreen>

namespace DisplayIdentifier {

QString fromDescription(const QString &manufacturer, const QString &model, const QString &serialNumber,
                        const QString &name)
{
    QString description;
    // If any of the three fields is non-empty they are joined with newlines; the name is used only
    // when all three are empty.
    if (!manufacturer.isEmpty() || !model.isEmpty() || !serialNumber.isEmpty())
        description = manufacturer + u'\n' + model + u'\n' + serialNumber;
    else
        description = name;
    if (description.isEmpty())
        return {};
    // 16 hash bytes give 32 hexadecimal characters, which the next line splits into 8-4-4-4-12
    // groups.
    const QString hex =
        QString::fromLatin1(QCryptographicHash::hash(description.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' +
           hex.mid(20, 12);
}

std::optional<QString> uniqueID(const QScreen *screen)
{
    if (!screen)
        return std::nullopt;
    const QString id = fromDescription(screen->manufacturer(), screen->model(), screen->serialNumber(), screen->name());
    // An empty result becomes no identifier.
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

} // namespace DisplayIdentifier
