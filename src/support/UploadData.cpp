/*
 * Builds the data part of a problem report from the user's text, phone and optional email plus
 * this machine's app identifier, device identifier, OS string and language settings, and
 * serializes it as compact JSON. make() gathers the values once; toJson() only reads the fields.
 */
#include "support/UploadData.h"

#include "core/AppConstants.h"
#include "core/diagnostics/ODLSystemInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

UploadData UploadData::make(const QString &text, const QString &phone, const std::optional<QString> &email)
{
    const ODLLanguageInfo languages = ODLSystemInfo().languages();
    UploadData data;
    data.text = text;
    data.phone = phone;
    data.email = email;
    data.app = AppConstants::apiAppIdentifier();
    data.deviceId = AppConstants::deviceIdentifier();
    data.os = AppConstants::osVersionString();
    // Order matters: the three values go into system, region and app, in that order.
    data.languages = {languages.system, languages.region, languages.app};
    return data;
}

QByteArray UploadData::toJson() const
{
    QJsonObject user;
    // Without an email the user object stays empty and is still written, as "user": {}.
    if (email)
        user.insert(QStringLiteral("email"), *email);
    const QJsonObject languageObject{{QStringLiteral("system"), languages.system},
                                     {QStringLiteral("region"), languages.region},
                                     {QStringLiteral("app"), languages.app}};
    // The languages sit two levels down: "info": {"languages": {"system": …, "region": …, "app":
    // …}}.
    const QJsonObject root{{QStringLiteral("text"), text},
                           {QStringLiteral("phone"), phone},
                           {QStringLiteral("user"), user},
                           {QStringLiteral("app"), app},
                           {QStringLiteral("device_id"), deviceId},
                           {QStringLiteral("os"), os},
                           {QStringLiteral("info"), QJsonObject{{QStringLiteral("languages"), languageObject}}}};
    // Compact output has no whitespace or line breaks between members.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
