#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// What the hot-key subsystem asks of the AI items (IntelligenceViewModel): every item id of its rows
// and an item's title. The base class knows no AI item, as when that subsystem is not there.
class AIItemServices {
public:
    virtual ~AIItemServices() = default;

    virtual QStringList aiItemIds() const { return {}; }
    virtual std::optional<QString> titleForAIItem(const QString &itemId) const
    {
        (void)itemId;
        return std::nullopt;
    }
    // The main window's AI pane; none without the AI subsystem.
    virtual QWidget *createAIPane() { return nullptr; }
    // What the AI pane keeps true of the presets and settings (a blank preset, translation languages
    // with a code), run when the main window is created whether or not the pane is ever built.
    virtual void prepareAIPane() {}
};
