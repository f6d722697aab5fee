/*
 * Builds the catalogue of AI item ids from the stored presets and the user's settings, and answers
 * lookups on those ids. Loading runs as one chain: fetchIntelligencePresets sorts presets by
 * "order" and passes them to setPresets, which keeps every preset and filters out those missing a
 * title, prompt or model. updateRows then rebuilds the per-row id lists, and rebuildOrderedItems
 * flattens them into the ordered and picker lists and emits itemsChanged. The lookups
 * (presetForItemId, rowForItemId, getTitleForItem, getEmojiForItem) test an id against hard-coded
 * items, enum tables and languages, and against filtered presets only. Setting the translation
 * languages or repairing UUIDs does not rebuild the rows; the caller must run updateRows or a
 * refetch afterwards.
 */
#include "ai/IntelligenceViewModel.h"

#include "ai/AIItemIds.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/StringUtilities.h"
#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/IntelligencePreset.h"
#include "core/store/ManagedObjectContext.h"

#include <QTextBoundaryFinder>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// An absent text and an empty text both count as unfilled.
bool isFilled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// First letter of each word upper-case, the others lower-case.
QString capitalized(const QString &text)
{
    // Lower-casing the whole text first means only word starts end up upper-case. For example
    // "bRAZILIAN portuguese" becomes "Brazilian Portuguese". Only whitespace starts a word, so
    // "new-york" becomes "New-york".
    QString result = text.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            // The upper-case form may be longer than one QChar; the loop then continues on the
            // inserted characters, which are not spaces, so they stay as they are.
            result.replace(i, 1, QString(c).toUpper());
            wordStart = false;
        }
    }
    return result;
}

QString firstCharacter(const QString &text)
{
    // Grapheme boundaries keep a multi-code-point emoji or a letter with combining marks whole. A
    // negative boundary gives the whole text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = finder.toNextBoundary();
    return text.left(next < 0 ? text.size() : next);
}

// Returns one id per entry of the enum's RawValues table, in table order, so the table decides the
// order of the row.
template <typename E> QList<std::optional<QString>> idsOf()
{
    QList<std::optional<QString>> ids;
    for (const auto &[value, raw] : RawValues<E>::table)
        ids.append(itemId(value));
    return ids;
}

} // namespace

IntelligenceViewModel::IntelligenceViewModel(ManagedObjectContext &viewContext, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_viewContext(viewContext), m_defaults(defaults)
{
    fetchIntelligencePresets();
    // fetchIntelligencePresets already reaches this through setPresets when the fetch succeeds.
    // This call also builds the rows when the fetch fails, with an empty custom row.
    updateFilteredIntelligencePresets(QStringLiteral("init()"));
}

QString IntelligenceViewModel::lastDetectedLanguageCode() const
{
    const QString code = m_defaults.stringValue(QString::fromLatin1(kLastDetectedLanguageCode));
    // An empty stored code falls back to the application's language code.
    return code.isEmpty() ? AppConstants::appLanguageCode() : code;
}

QList<LocalizedLanguage> IntelligenceViewModel::aiLocalizedTranslationLanguages() const
{
    return m_defaults.list<LocalizedLanguage>(QString::fromLatin1(kAiLocalizedTranslationLanguages),
                                              defaultTranslationLanguages());
}

void IntelligenceViewModel::setAiLocalizedTranslationLanguages(const QList<LocalizedLanguage> &languages)
{
    // Only stores the list. The translate row changes at the next updateRows.
    m_defaults.setList(QString::fromLatin1(kAiLocalizedTranslationLanguages), languages);
}

void IntelligenceViewModel::fetchIntelligencePresets()
{
    FetchRequest request = IntelligencePreset::fetchRequest();
    // Ascending order, so the custom row follows the user's arrangement.
    request.sortDescriptors.push_back(SortDescriptor{QStringLiteral("order"), true});
    auto result = m_viewContext.fetch<IntelligencePreset>(request);
    // On failure the previous presets and rows stay as they were, and nothing is emitted from
    // here.
    if (auto *error = std::get_if<StoreError>(&result)) {
        log(LogLevel::error, QStringLiteral("Failed to fetch IntelligencePresets: ") + error->description());
        return;
    }
    setPresets(std::get<Presets>(std::move(result)));
}

void IntelligenceViewModel::setPresets(Presets presets)
{
    m_presets = std::move(presets);
    log(LogLevel::debug, QStringLiteral("intelligencePresets.didSet{} - count: ") + QString::number(m_presets.size()));
    updateFilteredIntelligencePresets(QStringLiteral("intelligencePresets.didSet"));
}

void IntelligenceViewModel::updateFilteredIntelligencePresets(const QString &caller)
{
    log(LogLevel::debug, QStringLiteral("updateFilteredIntelligencePresets() - caller: ") + caller);
    Presets filtered;
    // Only presets with a title, prompt and model are runnable. m_presets still holds all of them,
    // so the UUID repair also reaches hidden ones.
    for (const auto &preset : m_presets) {
        if (isFilled(preset->title()) && isFilled(preset->prompt()) && isFilled(preset->model()))
            filtered.push_back(preset);
    }
    m_filteredPresets = std::move(filtered);
    updateRows(QStringLiteral("filteredIntelligencePresets"));
}

// The caller is only logged. A refetch ends in setPresets, which refilters and rebuilds the rows.
void IntelligenceViewModel::refetchAndUpdateFilteredIntelligencePresets(const QString &caller)
{
    log(LogLevel::debug, QStringLiteral("updateFilteredIntelligencePresets() - caller: ") + caller);
    fetchIntelligencePresets();
}

void IntelligenceViewModel::updateRows(const QString &caller)
{
    log(LogLevel::debug, QStringLiteral("updateRows() - caller: ") + caller);
    Rows rows;
    // The editor row always holds exactly the editor item.
    rows[IntelligenceRow::editor] = {itemId(HardCodedItem::editor)};
    rows[IntelligenceRow::builtIn] = idsOf<BuiltInPrompt>();
    rows[IntelligenceRow::postProcess] = idsOf<PostProcess>();
    rows[IntelligenceRow::tone] = idsOf<ToneOfVoice>();
    QList<std::optional<QString>> languages;
    // The translate row holds language codes read from the settings at each rebuild.
    for (const LocalizedLanguage &language : aiLocalizedTranslationLanguages())
        languages.append(language.code);
    rows[IntelligenceRow::translate] = languages;
    QList<std::optional<QString>> custom;
    for (const auto &preset : m_filteredPresets) {
        const std::optional<QUuid> uuid = preset->uuid();
        // A preset without a UUID still gets an empty entry, so entry i of the custom row matches
        // filtered preset i.
        custom.append(uuid ? std::optional<QString>(AIItemIds::presetId(*uuid)) : std::nullopt);
    }
    rows[IntelligenceRow::custom] = custom;
    rows[IntelligenceRow::other] = {itemId(HardCodedItem::useAsIs), itemId(HardCodedItem::showActionsDialog)};
    m_rows = std::move(rows);
    rebuildOrderedItems();
}

void IntelligenceViewModel::rebuildOrderedItems()
{
    QList<OrderedItem> ordered;
    // Walks the row table rather than the map, so the table's order decides the list order. Rows
    // missing from the map are skipped.
    for (const auto &[row, raw] : RawValues<IntelligenceRow>::table) {
        const auto it = m_rows.find(row);
        if (it == m_rows.end())
            continue;
        for (const auto &item : it->second)
            ordered.append(OrderedItem{row, item});
    }
    const QString dialogId = itemId(HardCodedItem::showActionsDialog);
    // Moves the actions-dialog item to the front of the whole list, keeping its row. For example
    // [editor, …, useAsIs, dialog] becomes [dialog, editor, …, useAsIs]. When it is missing,
    // nothing moves.
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (ordered.at(i).item == dialogId) {
            ordered.move(i, 0);
            break;
        }
    }
    m_orderedItems = ordered;

    const QString editorId = itemId(HardCodedItem::editor);
    const QString useAsIsId = itemId(HardCodedItem::useAsIs);
    m_pickerItems.clear();
    // The picker list leaves out the editor, "use as is" and entries without an id, and keeps the
    // dialog first.
    for (const OrderedItem &entry : m_orderedItems) {
        if (entry.item && *entry.item != editorId && *entry.item != useAsIsId)
            m_pickerItems.append(entry);
    }
    emit itemsChanged();
}

std::shared_ptr<IntelligencePreset> IntelligenceViewModel::presetForItemId(const QString &itemId) const
{
    // Searches filtered presets only, building each preset's id from its UUID. A preset that
    // exists but is not runnable gives nullptr.
    for (const auto &preset : m_filteredPresets) {
        const std::optional<QUuid> uuid = preset->uuid();
        if (uuid && AIItemIds::presetId(*uuid) == itemId)
            return preset;
    }
    return nullptr;
}

std::optional<IntelligenceRow> IntelligenceViewModel::rowForItemId(const QString &itemId) const
{
    if (const auto item = AIItemIds::hardCodedItem(itemId)) {
        // The actions-dialog item maps to no row here.
        switch (*item) {
        case HardCodedItem::editor:
            return IntelligenceRow::editor;
        case HardCodedItem::useAsIs:
            return IntelligenceRow::other;
        case HardCodedItem::showActionsDialog:
            return std::nullopt;
        }
    }
    // Checks run in this order and the first match wins. A language is tested before
    // post-processes and tones.
    if (AIItemIds::builtInPrompt(itemId))
        return IntelligenceRow::builtIn;
    if (AIItemIds::language(itemId))
        return IntelligenceRow::translate;
    if (AIItemIds::postProcess(itemId))
        return IntelligenceRow::postProcess;
    if (AIItemIds::toneOfVoice(itemId))
        return IntelligenceRow::tone;
    if (presetForItemId(itemId))
        return IntelligenceRow::custom;
    return std::nullopt;
}

QString IntelligenceViewModel::getTitleForItem(const QString &itemId) const
{
    // Hard-coded items use their title alone. Enum items get their emoji directly in front of the
    // title, with no space.
    if (const auto item = AIItemIds::hardCodedItem(itemId))
        return title(*item);
    if (const auto prompt = AIItemIds::builtInPrompt(itemId))
        return emoji(*prompt) + title(*prompt);
    if (const auto process = AIItemIds::postProcess(itemId))
        return emoji(*process) + title(*process);
    if (const auto tone = AIItemIds::toneOfVoice(itemId))
        return emoji(*tone) + title(*tone);
    if (const auto preset = presetForItemId(itemId))
        return preset->title().value_or(localized("Custom Preset"));
    // Languages are checked after presets here, the reverse of rowForItemId.
    if (const auto language = AIItemIds::language(itemId))
        return capitalized(language->localized);
    // An unknown id is logged and gives an empty title.
    log(LogLevel::warning, QStringLiteral("getTitleForItem: unable to retrieve title for item with itemId: ") + itemId);
    return QString();
}

QString IntelligenceViewModel::getEmojiForItem(const QString &itemId) const
{
    if (const auto item = AIItemIds::hardCodedItem(itemId)) {
        // The emoji of a hard-coded item is its title's first grapheme, when that grapheme is an
        // emoji; otherwise the result is empty.
        const QString first = firstCharacter(title(*item));
        return StringUtilities::containsEmoji(first) ? first : QString();
    }
    if (const auto prompt = AIItemIds::builtInPrompt(itemId))
        return emoji(*prompt);
    if (const auto process = AIItemIds::postProcess(itemId))
        return emoji(*process);
    if (const auto tone = AIItemIds::toneOfVoice(itemId))
        return emoji(*tone);
    // For presets and languages the answer is the full title text rather than an emoji.
    if (const auto preset = presetForItemId(itemId))
        return preset->title().value_or(QString());
    if (const auto language = AIItemIds::language(itemId))
        return capitalized(language->localized);
    log(LogLevel::warning, QStringLiteral("getEmojiForItem: unable to retrieve emoji for item with itemId: ") + itemId);
    return QString();
}

QString IntelligenceViewModel::firstItemIdForRow(IntelligenceRow row) const
{
    const auto it = m_rows.find(row);
    // Gives an empty string when the row is missing or empty, or when its first entry is a preset
    // without a UUID.
    if (it == m_rows.end() || it->second.isEmpty())
        return QString();
    return it->second.first().value_or(QString());
}

void IntelligenceViewModel::checkAndFixMissingIntelligencePresetUUID(const QString &caller)
{
    log(LogLevel::debug, QStringLiteral("checkandFixMissingIntelligencePresetUUID() - caller: ") + caller);
    // Walks all presets, including those filtered out. The store is saved once for each repaired
    // preset.
    for (const auto &preset : m_presets) {
        if (preset->uuid())
            continue;
        preset->setUuid(QUuid::createUuid());
        const std::optional<QString> presetTitle = preset->title();
        log(LogLevel::info,
            QStringLiteral("checkAndFixMissingIntelligencePresetUUID() - added UUID to preset ") +
                (presetTitle ? QStringLiteral("Optional(\"%1\")").arg(*presetTitle) : QStringLiteral("nil")));
        AppHelpers::cdSaveContext(&m_viewContext, QStringLiteral("checkAndFixMissingIntelligencePresetUUID(caller:)"));
    }
}
