#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The two list files of the AI servers and models: one JSON array of records each. Records give
// `static std::variant<T, QString> fromJson(const QJsonObject &)` and `QJsonObject toJson() const`.
namespace CodableHelpers {

// The whole array, or the error's text; one bad element fails the whole list.
template <typename T> std::variant<QList<T>, QString> decodeArray(const QByteArray &data);

// The records of the file; an empty list (with a log line) when it is missing or does not decode,
// which `loaded`, when given, tells apart from a file that holds an empty list.
template <typename T> QList<T> retrieveArray(const QString &path, bool *loaded = nullptr);

// Replaces the file with the whole list, atomically and readable by the owner only; a failure is
// logged and otherwise ignored.
template <typename T> void persistArray(const QList<T> &list, const QString &path);

// The untyped halves.
struct FileMissing {};
std::variant<QByteArray, FileMissing, QString> readFile(const QString &path);
inline std::variant<QJsonArray, QString> parseArray(const QByteArray &data);
void logMissing(const QString &path);
void logLoadError(const QString &path, const QString &error);
void writeFile(const QString &path, const QByteArray &data);

inline std::variant<QJsonArray, QString> parseArray(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset);
    if (!document.isArray())
        return QStringLiteral("the file does not hold a JSON array");
    return document.array();
}

template <typename T> std::variant<QList<T>, QString> decodeArray(const QByteArray &data)
{
    auto parsed = parseArray(data);
    if (auto *error = std::get_if<QString>(&parsed))
        return *error;
    QList<T> list;
    int index = 0;
    for (const QJsonValue &value : std::get<QJsonArray>(parsed)) {
        if (!value.isObject())
            return QStringLiteral("element %1 is not a JSON object").arg(index);
        auto decoded = T::fromJson(value.toObject());
        if (auto *error = std::get_if<QString>(&decoded))
            return QStringLiteral("element %1: %2").arg(index).arg(*error);
        list.append(std::get<T>(std::move(decoded)));
        ++index;
    }
    return list;
}

template <typename T> QList<T> retrieveArray(const QString &path, bool *loaded)
{
    if (loaded)
        *loaded = false;
    auto read = readFile(path);
    if (std::holds_alternative<FileMissing>(read)) {
        logMissing(path);
        return {};
    }
    if (auto *error = std::get_if<QString>(&read)) {
        logLoadError(path, *error);
        return {};
    }
    auto decoded = decodeArray<T>(std::get<QByteArray>(read));
    if (auto *error = std::get_if<QString>(&decoded)) {
        logLoadError(path, *error);
        return {};
    }
    if (loaded)
        *loaded = true;
    return std::get<QList<T>>(std::move(decoded));
}

template <typename T> void persistArray(const QList<T> &list, const QString &path)
{
    QJsonArray array;
    for (const T &item : list)
        array.append(item.toJson());
    writeFile(path, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace CodableHelpers
