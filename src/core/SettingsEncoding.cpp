/*
 * Encodes a rectangle as a compact two-element JSON array, holding its origin and then its size,
 * each written as a point through JsonCodec<QPointF>. Decoding reads that form back and rejects
 * anything else.
 */
#include "core/SettingsEncoding.h"

#include <cmath>

namespace SettingsEncoding {

QString rectRawValue(const QRectF &rect)
{
    const std::optional<QJsonValue> origin = JsonCodec<QPointF>::encode(rect.topLeft());
    const std::optional<QJsonValue> size = JsonCodec<QPointF>::encode(QPointF(rect.width(), rect.height()));
    // Returns empty text, not a partial array, when either point fails to encode.
    if (!origin || !size)
        return QString();
    return QString::fromUtf8(QJsonDocument(QJsonArray{*origin, *size}).toJson(QJsonDocument::Compact));
}

std::optional<QRectF> rectFromRawValue(const QString &raw)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(raw.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    // Requires exactly two elements. For example, [[1, 2], [3, 4]] becomes the rectangle at (1, 2)
    // that is 3 wide and 4 high, and any other count is refused.
    if (array.size() != 2)
        return std::nullopt;
    const std::optional<QPointF> origin = JsonCodec<QPointF>::decode(array.at(0));
    const std::optional<QPointF> size = JsonCodec<QPointF>::decode(array.at(1));
    if (!origin || !size)
        return std::nullopt;
    return QRectF(origin->x(), origin->y(), size->x(), size->y());
}

} // namespace SettingsEncoding
