/*
 * Collects the attached screens and the language codes into an ODLSystemInfo, and writes and reads
 * the JSON texts that carry them. Each record's toJson joins its keys in a fixed order through
 * JsonText. Each fromJson goes through objectFrom and accepts only a top-level object in which
 * every expected key has the right JSON type. screensJSON and languagesJSON serialize the snapshot
 * taken at construction, and screensAndLanguagesJSON nests those two texts as string values of one
 * outer object.
 */
#include "core/diagnostics/ODLSystemInfo.h"

#include "core/AppConstants.h"
#include "core/diagnostics/JsonText.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QScreen>
#include <QWindow>

namespace {
// Gives the object only when the text parses and its top level is an object; an array, a scalar or
// a syntax error gives nullopt.
std::optional<QJsonObject> objectFrom(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}
} // namespace

QByteArray ODLScreenInfo::toJson() const
{
    return QByteArrayLiteral("{\"width\":") + JsonText::number(width) + QByteArrayLiteral(",\"height\":") +
           JsonText::number(height) + QByteArrayLiteral(",\"is_primary\":") + JsonText::boolean(isPrimary) +
           QByteArrayLiteral(",\"scaling\":") + JsonText::number(scaling) + '}';
}

std::optional<ODLScreenInfo> ODLScreenInfo::fromJson(const QByteArray &json)
{
    // Extra keys are ignored, but a missing key or a wrong type such as "is_primary":1 rejects the
    // whole text; Qt keeps every JSON number as a double, so an integer width passes isDouble.
    const auto object = objectFrom(json);
    if (!object || !object->value(u"width").isDouble() || !object->value(u"height").isDouble() ||
        !object->value(u"is_primary").isBool() || !object->value(u"scaling").isDouble())
        return std::nullopt;
    return ODLScreenInfo{object->value(u"width").toDouble(), object->value(u"height").toDouble(),
                         object->value(u"is_primary").toBool(), object->value(u"scaling").toDouble()};
}

QByteArray ODLLanguageInfo::toJson() const
{
    return QByteArrayLiteral("{\"system\":") + JsonText::string(system) + QByteArrayLiteral(",\"region\":") +
           JsonText::string(region) + QByteArrayLiteral(",\"app\":") + JsonText::string(app) + '}';
}

std::optional<ODLLanguageInfo> ODLLanguageInfo::fromJson(const QByteArray &json)
{
    const auto object = objectFrom(json);
    if (!object || !object->value(u"system").isString() || !object->value(u"region").isString() ||
        !object->value(u"app").isString())
        return std::nullopt;
    return ODLLanguageInfo{object->value(u"system").toString(), object->value(u"region").toString(),
                           object->value(u"app").toString()};
}

QByteArray ScreensAndLanguages::toJson() const
{
    // Both members go through JsonText::string, so the screens array and the languages object
    // arrive as quoted strings, not as nested JSON.
    return QByteArrayLiteral("{\"screens\":") + JsonText::string(screens) + QByteArrayLiteral(",\"languages\":") +
           JsonText::string(languages) + '}';
}

std::optional<ScreensAndLanguages> ScreensAndLanguages::fromJson(const QByteArray &json)
{
    const auto object = objectFrom(json);
    if (!object || !object->value(u"screens").isString() || !object->value(u"languages").isString())
        return std::nullopt;
    return ScreensAndLanguages{object->value(u"screens").toString(), object->value(u"languages").toString()};
}

ODLSystemInfo::ODLSystemInfo()
{
    // Without a QGuiApplication, whether there is no application or only a QCoreApplication, the
    // screen list stays empty and only the languages are filled.
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (app) {
        const QWindow *focused = QGuiApplication::focusWindow();
        // The pointer comparison below marks at most one entry as primary: the focused window's
        // screen when there is one, else Qt's primary screen.
        const QScreen *main = focused && focused->screen() ? focused->screen() : QGuiApplication::primaryScreen();
        for (const QScreen *screen : QGuiApplication::screens()) {
            const QRect frame = screen->geometry();
            // geometry() is in device-independent pixels, so a 2560×1440 panel at ratio 2 is
            // stored as 1280×720 with scaling 2.
            m_screens << ODLScreenInfo{double(frame.width()), double(frame.height()), screen == main,
                                       screen->devicePixelRatio()};
        }
    }
    m_languages =
        ODLLanguageInfo{AppConstants::systemLanguageCode(), currentRegionCode(), AppConstants::appLanguageCode()};
}

ODLSystemInfo::ODLSystemInfo(QList<ODLScreenInfo> screens, ODLLanguageInfo languages)
    : m_screens(std::move(screens)), m_languages(std::move(languages))
{
}

QString ODLSystemInfo::currentRegionCode()
{
    const QLocale locale = QLocale::system();
    if (locale.territory() == QLocale::AnyTerritory)
        return QStringLiteral("??");
    const QString code = QLocale::territoryToCode(locale.territory());
    return code.isEmpty() ? QStringLiteral("??") : code;
}

std::optional<QString> ODLSystemInfo::screensJSON() const
{
    QByteArray json = "[";
    for (qsizetype i = 0; i < m_screens.size(); ++i) {
        if (i > 0)
            json += ',';
        json += m_screens[i].toJson();
    }
    return QString::fromUtf8(json + ']');
}

std::optional<QString> ODLSystemInfo::languagesJSON() const
{
    return QString::fromUtf8(m_languages.toJson());
}

std::optional<QString> ODLSystemInfo::screensAndLanguagesJSON() const
{
    // Both calls always hold a value, so the empty-string fallback is never taken here.
    const ScreensAndLanguages both{screensJSON().value_or(QString()), languagesJSON().value_or(QString())};
    return QString::fromUtf8(both.toJson());
}
