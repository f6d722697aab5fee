#pragma once

#include "ai/IntelligenceRow.h"

#include "core/LocalizedLanguage.h"

#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class IntelligencePreset;
class ManagedObjectContext;
class UserDefaults;

// The catalogue of AI items: the user's runnable presets, the item ids arranged in rows and in two
// ordered lists, and the lookups of an id's row, title and emoji. Main thread only.
class IntelligenceViewModel : public QObject {
    Q_OBJECT

public:
    struct OrderedItem {
        IntelligenceRow row;
        std::optional<QString> item; // empty for a preset without uuid
        friend bool operator==(const OrderedItem &, const OrderedItem &) = default;
    };
    using Rows = std::map<IntelligenceRow, QList<std::optional<QString>>>;
    using Presets = std::vector<std::shared_ptr<IntelligencePreset>>;

    static constexpr const char *kLastDetectedLanguageCode = "lastDetectedLanguageCode";
    static constexpr const char *kAiLocalizedTranslationLanguages = "aiLocalizedTranslationLanguages";

    // Loads the presets and builds the rows.
    IntelligenceViewModel(ManagedObjectContext &viewContext, UserDefaults &defaults, QObject *parent = nullptr);

    const Presets &intelligencePresets() const { return m_presets; }
    const Presets &filteredIntelligencePresets() const { return m_filteredPresets; }
    const Rows &rows() const { return m_rows; }
    const QList<OrderedItem> &orderedItems() const { return m_orderedItems; }
    const QList<OrderedItem> &orderedActionsTranslationsPickerItems() const { return m_pickerItems; }

    QString lastDetectedLanguageCode() const;
    QList<LocalizedLanguage> aiLocalizedTranslationLanguages() const;
    void setAiLocalizedTranslationLanguages(const QList<LocalizedLanguage> &languages);

    void checkAndFixMissingIntelligencePresetUUID(const QString &caller);
    std::optional<IntelligenceRow> rowForItemId(const QString &itemId) const;
    QString getTitleForItem(const QString &itemId) const;
    QString getEmojiForItem(const QString &itemId) const;
    QString firstItemIdForRow(IntelligenceRow row) const;
    void updateRows(const QString &caller);
    void updateFilteredIntelligencePresets(const QString &caller);
    void refetchAndUpdateFilteredIntelligencePresets(const QString &caller);

    // The runnable preset with that id.
    std::shared_ptr<IntelligencePreset> presetForItemId(const QString &itemId) const;

signals:
    // The presets, the rows and the ordered lists were rebuilt.
    void itemsChanged();

private:
    void fetchIntelligencePresets();
    void setPresets(Presets presets);
    void rebuildOrderedItems();

    ManagedObjectContext &m_viewContext;
    UserDefaults &m_defaults;
    Presets m_presets;
    Presets m_filteredPresets;
    Rows m_rows;
    QList<OrderedItem> m_orderedItems;
    QList<OrderedItem> m_pickerItems;
};
