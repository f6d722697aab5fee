/*
 * Turns the account details of a user-information reply into a UserDetailsResponse, stores and
 * restores them as compact JSON, and renders them for log lines. fromDict first logs the whole
 * reply through privatizedJsonText, which walks objects and arrays recursively and masks the value
 * under any "token" or "email" key. The e-mail and guid are read from the reply's "user" object
 * and, failing that, from a "user" object nested inside it. The token and the request count come
 * from the top level. encoded leaves the token out, while decoded still picks one up when present.
 */
#include "account/UserDetailsResponse.h"

#include "account/JsonMembers.h"
#include "core/LogManager.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The single mask text, shared by the log walk and by description().
const QString kPrivatized = QStringLiteral("<privatized>");

// Declared ahead because privatized and privatizedObject call each other.
QJsonValue privatized(const QJsonValue &value);

// Tokens and e-mail addresses never reach the log.
bool isPrivate(const QString &key)
{
    // Exact, case-sensitive match: a key such as "Token" or "userEmail" is logged unchanged.
    return key == QLatin1String("token") || key == QLatin1String("email");
}

QJsonObject privatizedObject(const QJsonObject &object)
{
    QJsonObject result;
    // A private key's whole value is replaced, even an object or array, so nothing beneath it is
    // visited; every other value is walked further.
    for (auto it = object.begin(); it != object.end(); ++it)
        result.insert(it.key(), isPrivate(it.key()) ? QJsonValue(kPrivatized) : privatized(it.value()));
    return result;
}

QJsonValue privatized(const QJsonValue &value)
{
    // Arrays have no keys, so their elements are only walked; a token inside an array is masked
    // only where it sits under a "token" key of some object.
    if (value.isObject())
        return privatizedObject(value.toObject());
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue &element : value.toArray())
            result.append(privatized(element));
        return result;
    }
    // Strings, numbers, booleans and null pass through as they are.
    return value;
}

} // namespace

QString privatizedJsonText(const QJsonObject &object)
{
    // Compact output keeps each logged reply on one line.
    return QString::fromUtf8(QJsonDocument(privatizedObject(object)).toJson(QJsonDocument::Compact));
}

std::optional<UserDetailsResponse> UserDetailsResponse::fromDict(const QJsonObject &dict)
{
    LogManager::shared().log(LogLevel::info,
                             QStringLiteral("UserDetailsResponse.init() - dict: ") + privatizedJsonText(dict));
    UserDetailsResponse details;
    details.token = JsonMembers::text(dict, u"token");
    const auto inner = JsonMembers::object(dict, u"user");
    // The nested object can exist only inside the outer one, e.g. {"user": {"user": {"email":
    // "a"}}, "requests": 5} finds its e-mail one level deeper.
    const auto innermost = inner ? JsonMembers::object(*inner, u"user") : std::nullopt;
    std::optional<QString> email = inner ? JsonMembers::text(*inner, u"email") : std::nullopt;
    // When both levels carry an e-mail, the outer one wins.
    if (!email && innermost)
        email = JsonMembers::text(*innermost, u"email");
    const auto requests = JsonMembers::integer(dict, u"requests");
    // Success needs the "user" object, an e-mail at either depth and a top-level "requests"
    // integer; the token read above is dropped with the rest on failure.
    if (!inner || !email || !requests) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("UserDetailsResponse.init() - unable to extract user details"));
        return std::nullopt;
    }
    details.email = *email;
    details.requests = *requests;
    details.guid = JsonMembers::text(*inner, u"guid");
    // Same two-level lookup as the e-mail; absent at both levels leaves guid empty.
    if (!details.guid && innermost)
        details.guid = JsonMembers::text(*innermost, u"guid");
    return details;
}

QByteArray UserDetailsResponse::encoded() const
{
    QJsonObject object;
    // The token is never written, so decoding this text gives a response without a token.
    object.insert(CodingKeys::email, email);
    if (guid)
        object.insert(CodingKeys::guid, *guid);
    object.insert(CodingKeys::requests, requests);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<UserDetailsResponse> UserDetailsResponse::decoded(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Bad JSON and a valid document whose top level is not an object, such as an array, both give
    // none.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto email = JsonMembers::text(object, CodingKeys::email);
    const auto requests = JsonMembers::integer(object, CodingKeys::requests);
    if (!email || !requests)
        return std::nullopt;
    // Aggregate order follows the declaration: email, guid, requests, token.
    return UserDetailsResponse{*email, JsonMembers::text(object, CodingKeys::guid), *requests,
                               JsonMembers::text(object, CodingKeys::token)};
}

QString UserDetailsResponse::description() const
{
    // The first arg call fills %1 and %2, then %3 and %4 follow; the e-mail is masked whatever it
    // holds, and the token reads "<privatized>" only when one is set.
    return QStringLiteral("UserDetailsResponse(email: %1, guid: %2, requests: %3, token: %4)")
        .arg(kPrivatized, guid ? QStringLiteral("\"%1\"").arg(*guid) : QStringLiteral("nil"))
        .arg(requests)
        .arg(token ? kPrivatized : QStringLiteral("nil"));
}
