/*
 * Builds the radial menu's entries from the stored choice of ids, a JSON array kept in
 * UserDefaults, keeping only ids the catalogue currently offers. The list is framed by the stop
 * entry first and the record-and-transcribe entry last. refreshItems runs from deferred timers:
 * 200 ms after construction, following ensureDefaultSelection; after each catalogue itemsChanged;
 * and after toggleItem. itemsWithStopChanged is emitted only when the rebuilt list differs from
 * the current one.
 */
#include "overlays/FloatingRecordViewModel.h"

#include "ai/BuiltInPrompt.h"
#include "ai/HardCodedItem.h"
#include "ai/IntelligenceViewModel.h"
#include "ai/PostProcess.h"
#include "ai/ToneOfVoice.h"
#include "core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {
// Delay for the first fill, and for each retry while the catalogue offers nothing.
constexpr int kDelayMs = 200;
} // namespace

FloatingRecordViewModel::FloatingRecordViewModel(IntelligenceViewModel &catalogue, UserDefaults &defaults,
                                                 QObject *parent)
    : QObject(parent), m_catalogue(&catalogue), m_defaults(defaults)
{
    // Defaults are stored before the first refresh reads the choice.
    QTimer::singleShot(kDelayMs, this, [this] {
        ensureDefaultSelection();
        refreshItems();
    });
    subscribeToAIItems();
}

QStringList FloatingRecordViewModel::defaultItemIDs()
{
    return {
        itemId(HardCodedItem::showActionsDialog), itemId(BuiltInPrompt::askAI),      itemId(BuiltInPrompt::addEmoji),
        itemId(BuiltInPrompt::improveWriting),    itemId(BuiltInPrompt::fixGrammar), itemId(PostProcess::uppercaseAll),
        itemId(PostProcess::lowercaseAll),        itemId(ToneOfVoice::fun),          itemId(ToneOfVoice::flirt)};
}

QStringList FloatingRecordViewModel::persistedIDs() const
{
    // Text that is not a JSON array yields an empty choice.
    const QJsonDocument document = QJsonDocument::fromJson(m_defaults.stringValue(kSelectedItemIDsKey).toUtf8());
    if (!document.isArray())
        return {};
    QStringList ids;
    for (const QJsonValue &value : document.array()) {
        // A single non-string element rejects the whole list, not just that element.
        if (!value.isString())
            return {};
        ids << value.toString();
    }
    return ids;
}

void FloatingRecordViewModel::storeIDs(const QStringList &ids)
{
    m_defaults.setValue(
        kSelectedItemIDsKey,
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact)));
}

void FloatingRecordViewModel::ensureDefaultSelection()
{
    const QStringList ids = persistedIDs();
    // Defaults replace an empty choice or one holding only the stop id; a single other id is kept.
    if (ids.size() < 2 && (ids.isEmpty() || ids.contains(PickerItemWrapper::kStopId)))
        storeIDs(defaultItemIDs());
}

void FloatingRecordViewModel::toggleItem(const QString &id)
{
    QStringList ids = persistedIDs();
    // removeAll also drops duplicates of the id.
    if (ids.contains(id))
        ids.removeAll(id);
    else
        ids << id;
    storeIDs(ids);
    // Deferred, so the refresh runs after the caller returns.
    QTimer::singleShot(0, this, &FloatingRecordViewModel::refreshItems);
}

void FloatingRecordViewModel::refreshItems()
{
    // Without a catalogue the current list is kept unchanged.
    if (!m_catalogue)
        return;
    const auto &offered = m_catalogue->orderedActionsTranslationsPickerItems();
    if (offered.isEmpty()) {
        // Retried every 200 ms until the catalogue offers items; the list stays as it was
        // meanwhile.
        QTimer::singleShot(kDelayMs, this, &FloatingRecordViewModel::refreshItems);
        return;
    }
    std::vector<PickerItemWrapper> items{PickerItemWrapper::stop()};
    // The stored order is kept. Ids not offered now are skipped but stay stored, so they come back
    // once offered.
    for (const QString &id : persistedIDs()) {
        const bool listed =
            std::any_of(offered.begin(), offered.end(), [&id](const IntelligenceViewModel::OrderedItem &entry) {
                return entry.item && *entry.item == id;
            });
        if (listed)
            items.push_back({id, m_catalogue->getTitleForItem(id), m_catalogue->getEmojiForItem(id), false});
    }
    items.push_back(PickerItemWrapper::recordAndTranscribe());
    // Comparing with the current list avoids a signal, and the view's reshaping, when nothing
    // changed.
    if (items != m_itemsWithStop) {
        m_itemsWithStop = std::move(items);
        emit itemsWithStopChanged();
    }
}

void FloatingRecordViewModel::subscribeToAIItems()
{
    const auto refreshLater = [this] { QTimer::singleShot(0, this, &FloatingRecordViewModel::refreshItems); };
    connect(m_catalogue, &IntelligenceViewModel::itemsChanged, this, refreshLater);
    // One refresh is queued at once, besides the delayed one from the constructor.
    refreshLater();
}
