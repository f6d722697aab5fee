#pragma once

#include "overlays/PickerItemWrapper.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class IntelligenceViewModel;
class UserDefaults;

// Which AI items the radial menu offers: the user's choice (stored as a JSON array of ids) turned
// into entries, between the stop entry and the voice-to-text entry. GUI thread.
class FloatingRecordViewModel : public QObject {
    Q_OBJECT

public:
    static inline const QString kSelectedItemIDsKey = QStringLiteral("floatingRecord.selectedItemIDs.json");

    FloatingRecordViewModel(IntelligenceViewModel &catalogue, UserDefaults &defaults, QObject *parent = nullptr);

    static QStringList defaultItemIDs();

    void toggleItem(const QString &id);
    void refreshItems();
    void ensureDefaultSelection();

    const std::vector<PickerItemWrapper> &itemsWithStop() const { return m_itemsWithStop; }
    // The stored choice; an undecodable text is the empty choice.
    QStringList persistedIDs() const;

signals:
    void itemsWithStopChanged();

private:
    void subscribeToAIItems();
    void storeIDs(const QStringList &ids);

    QPointer<IntelligenceViewModel> m_catalogue;
    UserDefaults &m_defaults;
    std::vector<PickerItemWrapper> m_itemsWithStop;
};
