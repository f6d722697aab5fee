/*
 * Backs the settings store with one native-format QSettings file. The file name is found once from
 * the organisation and application names, and the file is reopened by that name for each read and
 * write. Reads take the stored value first and fall back to the defaults kept in m_defaults under
 * m_mutex. Writes go straight to the file, are synced at once so that errors get logged, and then
 * emit valueChanged. On construction the file is checked, and if it is not valid UTF-8 or Qt
 * reports a format error it is renamed aside before any read.
 */
#include "core/UserDefaults.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
// Trims and lower-cases text first, so " TRUE " reads as true. Other texts, such as "yes", and
// non-text values fall through to QVariant::toBool().
QVariant toBoolVariant(const QVariant &value)
{
    // QSettings' text format hands back "true"/"false" texts.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0") || text.isEmpty())
            return false;
    }
    return value.toBool();
}
} // namespace

UserDefaults &UserDefaults::standard()
{
    // A function-local static, so the first caller builds it once and registers the built-in
    // defaults before any caller sees it. It is never deleted, so it stays usable until the
    // process ends.
    static UserDefaults *const instance = [] {
        auto *defaults = new UserDefaults(); // lives for the process
        defaults->registerDefaults(builtInDefaults());
        return defaults;
    }();
    return *instance;
}

UserDefaults::UserDefaults(QString organization, QString application, QObject *parent)
    : QObject(parent),
      m_fileName(QSettings(QSettings::NativeFormat, QSettings::UserScope, organization, application).fileName())
{
    // Runs before any read, so a damaged file is moved aside before its values can be read.
    keepAsideIfDamaged();
}

void UserDefaults::keepAsideIfDamaged()
{
    // Read once at start; the file is a few kilobytes, and Qt parses it right after anyway.
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    // Qt reads what it can of any bytes and would write new keys among the rest.
    const bool damaged = !QByteArrayView(bytes).isValidUtf8() || openSettings().status() == QSettings::FormatError;
    if (!damaged)
        return;
    m_startedFromDamagedFile = true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_fileName + QStringLiteral(".corrupt-") + stamp;
    // If a file with that stamp exists, appends -1, then -2 and so on until the name is free.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = m_fileName + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
    QFile damagedFile(m_fileName);
    // On a failed rename the damaged file stays in place and m_damagedFileKeptAs stays empty,
    // while m_startedFromDamagedFile is still true.
    if (damagedFile.rename(target)) {
        m_damagedFileKeptAs = target;
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("UserDefaults - the settings file %1 could not be read; it was kept "
                                                "as %2 and the settings start from their defaults")
                                     .arg(m_fileName, target));
    } else {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("UserDefaults - the settings file %1 could not be read nor moved "
                                                "aside (%2)")
                                     .arg(m_fileName, damagedFile.errorString()));
    }
}

QSettings UserDefaults::openSettings() const
{
    // The user's own file only. Opened by name, a read checks that one file for changes instead of the
    // four that the organisation and system-wide fallbacks add; settings are read hundreds of times at launch.
    return QSettings(m_fileName, QSettings::NativeFormat);
}

QVariantMap UserDefaults::builtInDefaults()
{
    // Encoded once and used for both translation-language keys, so both start equal.
    const QString translationLanguages = SettingsEncoding::listRawValue(defaultTranslationLanguages());
    return QVariantMap{
        {QStringLiteral("saveRecordingsFolder"), AppConstants::defaultRecordingsFolderURL().toString()},
        {QStringLiteral("minimumRecordingDuration"), 400},
        {QStringLiteral("cttsSilenceTresholdMs"), 1500},
        {QStringLiteral("isFirstLaunch"), true},
        {QStringLiteral("messagesToNeverShowAgain"), QStringLiteral("[]")},
        {QStringLiteral("showAIResultsViewAtCursorPosition"), false},
        {QStringLiteral("lastDetectedLanguageCode"), AppConstants::appLanguageCode()},
        {QStringLiteral("overlaySize"), 112},
        {QStringLiteral("floatingRecordButtonSize"), 48},
        {QStringLiteral("floatingButtonActivation"), true},
        {QStringLiteral("floatingRecordShowAITools"), false},
        {QStringLiteral("showRecordingTimer"), true},
        {QStringLiteral("floatingRecordButtonTransparency"), 0},
        {QStringLiteral("floatingRecord.selectedItemIDs.json"), QStringLiteral("[]")},
        {QStringLiteral("appShowDockIcon"), true},
        {QStringLiteral("overlayPositionPerScreen"), QStringLiteral("{}")},
        {QStringLiteral("draggedOverlayPositionPerScreen"), QStringLiteral("{}")},
        {QStringLiteral("buttonPrefersDisplayUniqueID"), QString()},
        {QStringLiteral("localizedTranslationLanguages"), translationLanguages},
        {QStringLiteral("aiLocalizedTranslationLanguages"), translationLanguages},
        {QStringLiteral("balancers"), QStringLiteral("[]")},
    };
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    std::lock_guard lock(m_mutex);
    // Inserting key by key replaces an existing default for the same key and leaves the other
    // defaults in place.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_defaults.insert(it.key(), it.value());
}

QVariant UserDefaults::defaultValue(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_defaults.value(key);
}

QVariant UserDefaults::storedValue(const QString &key) const
{
    return openSettings().value(key);
}

bool UserDefaults::contains(const QString &key) const
{
    return openSettings().contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    const QVariant stored = storedValue(key);
    return stored.isValid() ? stored : defaultValue(key);
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QVariantMap result;
    {
        std::lock_guard lock(m_mutex);
        // Copies the defaults under the lock and reads the file after the lock is released, so the
        // mutex is never held across file access.
        result = m_defaults;
    }
    QSettings settings = openSettings();
    for (const QString &key : settings.allKeys())
        result.insert(key, settings.value(key));
    return result;
}

bool UserDefaults::boolValue(const QString &key) const
{
    // Routes through toBoolVariant, so stored "true" or "false" text reads as a bool.
    return toBoolVariant(value(key)).toBool();
}

int UserDefaults::intValue(const QString &key) const
{
    bool ok = false;
    const int result = value(key).toInt(&ok);
    // A value that does not convert, such as stored text "abc", gives the default's number; with
    // no default registered, that is 0.
    return ok ? result : defaultValue(key).toInt();
}

double UserDefaults::doubleValue(const QString &key) const
{
    bool ok = false;
    const double result = value(key).toDouble(&ok);
    return ok ? result : defaultValue(key).toDouble();
}

QString UserDefaults::stringValue(const QString &key) const
{
    return value(key).toString();
}

void UserDefaults::checkWritten(QSettings &settings, const QString &key)
{
    // QSettings writes later and quietly; write now so that a full disk or a read-only file is seen.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return;
    LogManager::shared().log(LogLevel::error,
                             QStringLiteral("UserDefaults - the setting \"%1\" could not be saved to %2 (%3)")
                                 .arg(key, settings.fileName(),
                                      settings.status() == QSettings::AccessError ? QStringLiteral("access error")
                                                                                  : QStringLiteral("format error")));
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    {
        QSettings settings = openSettings();
        settings.setValue(key, value);
        checkWritten(settings, key);
    }
    // Emitted after the QSettings object is destroyed, so a listener that reads the key reopens a
    // file that already holds the change.
    emit valueChanged(key);
}

void UserDefaults::remove(const QString &key)
{
    {
        QSettings settings = openSettings();
        settings.remove(key);
        checkWritten(settings, key);
    }
    emit valueChanged(key);
}

std::optional<QRectF> UserDefaults::rect(const QString &key) const
{
    const QVariant stored = storedValue(key);
    if (stored.isValid()) {
        // A stored text that does not decode falls through to the default rather than returning
        // nullopt.
        if (auto rect = SettingsEncoding::rectFromRawValue(stored.toString()))
            return rect;
    }
    const QVariant fallback = defaultValue(key);
    if (fallback.isValid())
        return SettingsEncoding::rectFromRawValue(fallback.toString());
    return std::nullopt;
}

void UserDefaults::setRect(const QString &key, const std::optional<QRectF> &rect)
{
    if (rect)
        setValue(key, SettingsEncoding::rectRawValue(*rect));
    else
        remove(key);
}

void UserDefaults::clear()
{
    {
        QSettings settings = openSettings();
        settings.clear();
        checkWritten(settings, QStringLiteral("(all)"));
    }
    // Emitted once with an empty key, not once per removed key.
    emit valueChanged(QString());
}

void UserDefaults::sync()
{
    openSettings().sync();
}
