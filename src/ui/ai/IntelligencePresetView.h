#pragma once

#include "ai/AIModelItem.h"
#include "ui/ai/IntelligencePaneContext.h"

#include "core/LocalizedLanguage.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class IntelligencePreset;
class IntelligenceView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Edits one AI preset: title and system prompt are written when their editor loses the focus, when the
// pane asks (the pointer left it) and when the editor goes away; a chosen model is written at once.
class IntelligencePresetView : public QWidget {
    Q_OBJECT

public:
    IntelligencePresetView(std::shared_ptr<IntelligencePreset> preset, IntelligenceView &parent,
                           IntelligencePaneContext context, QWidget *parentWidget = nullptr);
    ~IntelligencePresetView() override;

    const std::shared_ptr<IntelligencePreset> &preset() const { return m_preset; }

    // The models the menu offers: "completion" among the features, and no languages or one of the codes.
    static QList<AIModelItem> offeredModels(const QList<AIModelItem> &models,
                                            const QList<LocalizedLanguage> &translationLanguages);
    QList<AIModelItem> offeredModels() const;

    // Writes the edited title and prompt, saves, keeps a blank preset and refreshes the catalogue.
    void persist();
    // The menu's action for an entry.
    void chooseModel(const AIModelItem &item);
    // The remove button: deletes the preset, or empties it when no other blank preset exists.
    void removePreset();
    // Whether the remove button can be used (not for the preset with the highest order).
    bool canRemove() const;
    void refreshRemoveButton();

    QPlainTextEdit *titleEditor() const { return m_titleEditor; }
    QPlainTextEdit *promptEditor() const { return m_promptEditor; }
    QPushButton *modelMenuButton() const { return m_modelButton; }
    QToolButton *removeButton() const { return m_removeButton; }
    std::optional<AIModelItem> selectedModel() const { return m_selectedModel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setSelectedModel(const std::optional<AIModelItem> &item);
    void rebuildModelMenu();
    void writeTitle();
    void writePrompt();
    bool isStored() const;

    std::shared_ptr<IntelligencePreset> m_preset;
    IntelligenceView &m_parent;
    IntelligencePaneContext m_context;
    std::optional<AIModelItem> m_selectedModel;
    QPlainTextEdit *m_titleEditor = nullptr;
    QPlainTextEdit *m_promptEditor = nullptr;
    QPushButton *m_modelButton = nullptr;
    QMenu *m_modelMenu = nullptr;
    QToolButton *m_removeButton = nullptr;
};
