#pragma once

#include "core/SettingsEncoding.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <mutex>
#include <optional>

class QSettings;

// The user's settings: QSettings (native format, "Ordella"/"Ordella") with a default for every
// known key. A file that cannot be read is kept aside under a dated name and a new one is started. Structured values
// (lists, dictionaries, rectangles) are stored as JSON text; a stored text that does not decode reads back as the key's
// default. Usable from any thread.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    // The application's settings, with the built-in defaults registered.
    static UserDefaults &standard();

    explicit UserDefaults(QString organization = QStringLiteral("Ordella"),
                          QString application = QStringLiteral("Ordella"), QObject *parent = nullptr);

    // Defaults by key; a later registration of a key replaces the earlier one.
    void registerDefaults(const QVariantMap &defaults);
    QVariant defaultValue(const QString &key) const;

    // Whether a value is stored (defaults do not count).
    bool contains(const QString &key) const;
    // The stored value, else the key's default, else an invalid QVariant.
    QVariant value(const QString &key) const;
    // Every registered default overlaid with every stored value, by key.
    QVariantMap dictionaryRepresentation() const;
    bool boolValue(const QString &key) const;
    int intValue(const QString &key) const;
    double doubleValue(const QString &key) const;
    QString stringValue(const QString &key) const;

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Lists: the stored JSON text decoded, else `fallback` (the registered default text decoded when omitted).
    template <typename T> QList<T> list(const QString &key) const
    {
        if (auto stored = decodedStored<QList<T>>(key, &SettingsEncoding::listFromRawValue<T>))
            return *stored;
        return SettingsEncoding::listFromRawValue<T>(defaultValue(key).toString()).value_or(QList<T>());
    }
    template <typename T> QList<T> list(const QString &key, const QList<T> &fallback) const
    {
        return decodedStored<QList<T>>(key, &SettingsEncoding::listFromRawValue<T>).value_or(fallback);
    }
    template <typename T> void setList(const QString &key, const QList<T> &list)
    {
        setValue(key, SettingsEncoding::listRawValue(list));
    }

    template <typename T> QMap<QString, T> dictionary(const QString &key) const
    {
        if (auto stored = decodedStored<QMap<QString, T>>(key, &SettingsEncoding::dictionaryFromRawValue<T>))
            return *stored;
        return SettingsEncoding::dictionaryFromRawValue<T>(defaultValue(key).toString()).value_or(QMap<QString, T>());
    }
    template <typename T> QMap<QString, T> dictionary(const QString &key, const QMap<QString, T> &fallback) const
    {
        return decodedStored<QMap<QString, T>>(key, &SettingsEncoding::dictionaryFromRawValue<T>).value_or(fallback);
    }
    template <typename T> void setDictionary(const QString &key, const QMap<QString, T> &dictionary)
    {
        setValue(key, SettingsEncoding::dictionaryRawValue(dictionary));
    }

    // An optional rectangle; writing nullopt removes the key.
    std::optional<QRectF> rect(const QString &key) const;
    void setRect(const QString &key, const std::optional<QRectF> &rect);

    // Removes every stored value (tests, "reset settings").
    void clear();
    void sync();

    // The defaults the application registers in standard().
    static QVariantMap builtInDefaults();

    // True when the settings file could not be read at start (Qt found a format error, or the bytes
    // are not UTF-8 text): the values start from the defaults, and values stored only there are lost.
    bool startedFromDamagedFile() const { return m_startedFromDamagedFile; }
    // Where the damaged file was kept; none when it could not be moved.
    std::optional<QString> damagedFileKeptAs() const { return m_damagedFileKeptAs; }

signals:
    // Emitted on the writing thread after a value was stored or removed through this object.
    void valueChanged(const QString &key);

private:
    static void checkWritten(QSettings &settings, const QString &key);
    template <typename V, typename Decode> std::optional<V> decodedStored(const QString &key, Decode decode) const
    {
        const QVariant stored = storedValue(key);
        if (!stored.isValid())
            return std::nullopt;
        return decode(stored.toString());
    }
    QVariant storedValue(const QString &key) const;
    QSettings openSettings() const;
    void keepAsideIfDamaged();

    const QString m_fileName;
    bool m_startedFromDamagedFile = false;
    std::optional<QString> m_damagedFileKeptAs;
    mutable std::mutex m_mutex;
    QVariantMap m_defaults;
};
