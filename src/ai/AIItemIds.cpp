/*
 * Resolves AI item ids to their enum values through one hash table per enum type, built from that
 * type's RawValues table with itemId. The table is built on the first lookup of its type and
 * reused afterwards. Language codes are instead matched by a linear scan of the application's
 * language table.
 */
#include "ai/AIItemIds.h"

#include "core/AppConstants.h"

#include <QHash>

namespace AIItemIds {

namespace {

template <typename E> QHash<QString, E> byId()
{
    QHash<QString, E> map;
    // QHash::insert replaces, so if two values produced the same id the later one in the table
    // would win.
    for (const auto &[value, raw] : RawValues<E>::table)
        map.insert(itemId(value), value);
    return map;
}

template <typename E> std::optional<E> lookUp(const QString &id)
{
    // A function-local static: built once per enum type on first use, with thread-safe
    // initialization by the language.
    static const QHash<QString, E> map = byId<E>();
    const auto it = map.constFind(id);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

std::optional<HardCodedItem> hardCodedItem(const QString &id)
{
    return lookUp<HardCodedItem>(id);
}

std::optional<BuiltInPrompt> builtInPrompt(const QString &id)
{
    return lookUp<BuiltInPrompt>(id);
}

std::optional<PostProcess> postProcess(const QString &id)
{
    return lookUp<PostProcess>(id);
}

std::optional<ToneOfVoice> toneOfVoice(const QString &id)
{
    return lookUp<ToneOfVoice>(id);
}

std::optional<LocalizedLanguage> language(const QString &code)
{
    // The table ends with an all-empty placeholder: the empty id is no language.
    if (code.isEmpty())
        return std::nullopt;
    for (const LocalizedLanguage &entry : AppConstants::languages()) {
        if (entry.code == code)
            return entry;
    }
    return std::nullopt;
}

QString presetId(const QUuid &uuid)
{
    // E.g. {123e4567-e89b-12d3-a456-426614174000} becomes "123E4567-E89B-12D3-A456-426614174000".
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace AIItemIds
