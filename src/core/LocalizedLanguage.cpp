/*
 * Converts a language entry to and from a JSON object with four text members named after its
 * fields. JsonCodec uses this form when the entry is stored in settings.
 */
#include "core/LocalizedLanguage.h"

#include <QJsonValue>

QJsonObject LocalizedLanguage::toJson() const
{
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("fallbackName"), fallbackName},
                       {QStringLiteral("localized"), localized},
                       {QStringLiteral("endonym"), endonym}};
}

std::optional<LocalizedLanguage> LocalizedLanguage::fromJson(const QJsonObject &object)
{
    const QJsonValue code = object.value(QStringLiteral("code"));
    const QJsonValue fallbackName = object.value(QStringLiteral("fallbackName"));
    const QJsonValue localized = object.value(QStringLiteral("localized"));
    const QJsonValue endonym = object.value(QStringLiteral("endonym"));
    // All four members must be strings. A missing key reads as undefined and fails, so a partial
    // entry decodes to nullopt instead of to empty names.
    if (!code.isString() || !fallbackName.isString() || !localized.isString() || !endonym.isString())
        return std::nullopt;
    return LocalizedLanguage{code.toString(), fallbackName.toString(), localized.toString(), endonym.toString()};
}
