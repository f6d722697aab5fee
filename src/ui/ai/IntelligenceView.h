#pragma once

#include "ui/ai/IntelligencePaneContext.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class IntelligencePreset;
class IntelligencePresetView;
class QCheckBox;
class QLabel;
class QVBoxLayout;

// The AI pane: a notice while no shortcut runs voice to text with an AI action (the presets cannot be
// edited then), the setting of where the AI results window opens, and one preset editor per stored
// preset by ascending order, reordered by dragging a row's handle, always with one blank preset. Each
// time the pointer leaves the pane every editor saves its fields. Presets and shortcuts are followed live.
class IntelligenceView : public QWidget {
    Q_OBJECT

public:
    explicit IntelligenceView(IntelligencePaneContext context, QWidget *parent = nullptr);
    ~IntelligenceView() override;

    // Every stored preset in display order (ascending order; equal orders keep the store's order).
    std::vector<std::shared_ptr<IntelligencePreset>> intelligencePresets() const { return m_presets; }
    // Adds a blank preset last unless one exists.
    void addNewPresetIfNeeded();
    // Moves the presets at the `source` positions to `destination` (counted before the move), numbers
    // every preset 0, 1, 2, ... in its new place and saves.
    void mover(const QList<int> &source, int destination);
    // Refetches presets and shortcuts and brings the pane in line with them.
    void reload();
    QList<IntelligencePresetView *> presetViews() const;
    int saveTrigger() const { return m_saveTrigger; }

    // Whether a stored shortcut runs voice to text followed by an AI action.
    bool hasAIShortcut() const { return m_hasAIShortcut; }
    // "Custom (n)" with the number of presets that have a title, a prompt and a model.
    QString customTitle() const;
    QLabel *hotkeyNotice() const { return m_notice; }
    QCheckBox *atCursorToggle() const { return m_atCursor; }
    QLabel *customTitleLabel() const { return m_customTitle; }
    // The list of preset rows (disabled while there is no AI shortcut).
    QWidget *presetList() const { return m_listWidget; }
    // The drag handles in display order.
    QList<QLabel *> dragHandles() const;
    // The drop position for a pointer at `y` in the list's coordinates.
    int destinationForY(int y) const;
    // The point size, down to half of `font`'s, at which `text` fits on one line of `width` pixels.
    static qreal fittedPointSize(const QFont &font, const QString &text, int width);

signals:
    void saveTriggerChanged(int value);

protected:
    void showEvent(QShowEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        QPointer<QWidget> row;
        QPointer<QLabel> handle;
        QPointer<IntelligencePresetView> view;
    };

    void scheduleReload();
    void refreshShortcuts();
    void refreshHeader();
    void settingChanged(const QString &key);
    void pruneTranslationLanguages();
    void fitNotice();
    Row makeRow(const std::shared_ptr<IntelligencePreset> &preset);

    IntelligencePaneContext m_context;
    std::vector<std::shared_ptr<IntelligencePreset>> m_presets;
    QLabel *m_notice = nullptr;
    QFont m_noticeFont;
    QCheckBox *m_atCursor = nullptr;
    QLabel *m_customTitle = nullptr;
    QWidget *m_listWidget = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<Row> m_rows;
    QPointer<QLabel> m_draggedHandle;
    int m_saveTrigger = 0;
    bool m_hasAIShortcut = false;
    bool m_appeared = false;
    bool m_reloadScheduled = false;
    bool m_closing = false;
};
