#pragma once

#include "ui/ai/IntelligencePaneContext.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class IntelligencePreset;
class IntelligencePresetView;
class QVBoxLayout;

// The AI pane: one preset editor per stored preset, by ascending order, always with one blank preset at
// the end. Each time the pointer leaves the pane every editor saves its fields.
class IntelligenceView : public QWidget {
    Q_OBJECT

public:
    explicit IntelligenceView(IntelligencePaneContext context, QWidget *parent = nullptr);
    ~IntelligenceView() override;

    // Every stored preset by ascending order (the pane's fetch).
    std::vector<std::shared_ptr<IntelligencePreset>> intelligencePresets() const { return m_presets; }
    // Adds a blank preset unless one exists.
    void addNewPresetIfNeeded();
    // Refetches the presets and brings the editors in line with them.
    void reload();
    QList<IntelligencePresetView *> presetViews() const;
    int saveTrigger() const { return m_saveTrigger; }

signals:
    void saveTriggerChanged(int value);

protected:
    void showEvent(QShowEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void scheduleReload();

    IntelligencePaneContext m_context;
    std::vector<std::shared_ptr<IntelligencePreset>> m_presets;
    QVBoxLayout *m_list = nullptr;
    QList<QPointer<IntelligencePresetView>> m_views;
    int m_saveTrigger = 0;
    bool m_reloadScheduled = false;
    bool m_closing = false;
};
