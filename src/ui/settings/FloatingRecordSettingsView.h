#pragma once

#include "core/AppActivity.h"
#include "core/OverlayPosition.h"
#include "core/OverlayType.h"
#include "overlays/PickerItemWrapper.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class FloatingRecordView;
class FloatingRecordViewModel;
class IntelligenceViewModel;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QSlider;
class UserDefaults;

// The recording animation and floating button settings: sizes, position per display, timer, the
// button on or off, and which AI items the radial menu offers. Changes are previewed at once on
// screen through the overlay display. GUI thread.
class FloatingRecordSettingsView : public QWidget {
    Q_OBJECT

public:
    // What the pane asks of the overlay display and the application.
    struct Hooks {
        std::function<AppActivity()> appStatus;
        // The identifier of the display under the pointer; none without a screen or identifier.
        std::function<std::optional<QString>()> currentDisplayID;
        std::function<std::optional<OverlayType>()> lastShownOverlayType;
        // Removes what is shown and shows `type`, keeping the focus where it is.
        std::function<void(OverlayType type)> showOverlayForPreview;
        std::function<void(bool force, bool preserveAppFocus)> removeOverlay;
        // Forgets where the current overlay sits, so the next one is placed afresh.
        std::function<void()> resetOverlayPlacement;
        std::function<void()> addCancelButtons;
        std::function<void()> removeCancelButtons;
    };

    static constexpr std::chrono::milliseconds kPreviewDuration{1500};

    // `menuModel` and `catalogue` may be null (no radial menu preview, no items then).
    FloatingRecordSettingsView(UserDefaults &defaults, FloatingRecordViewModel *menuModel,
                               IntelligenceViewModel *catalogue, Hooks hooks, QWidget *parent = nullptr);
    ~FloatingRecordSettingsView() override;

    OverlayPosition positionForCurrentScreen() const;
    void setPositionForCurrentScreen(OverlayPosition position);
    void removePreviewOverlayIfIdle();
    void refreshScreenName();
    std::vector<PickerItemWrapper> selectableMenuItems() const;
    bool isItemSelected(const QString &id) const;

    QSlider *overlaySizeSlider() const { return m_overlaySize; }
    QSlider *buttonSizeSlider() const { return m_buttonSize; }
    QSlider *buttonTransparencySlider() const { return m_buttonTransparency; }
    QLabel *overlaySizeLabel() const { return m_overlaySizeValue; }
    QComboBox *positionPicker() const { return m_position; }
    QCheckBox *recordingTimerToggle() const { return m_timer; }
    QCheckBox *floatingButtonToggle() const { return m_activation; }
    QCheckBox *showAIToolsToggle() const { return m_showAITools; }
    QWidget *buttonPreviewSection() const { return m_previewSection; }
    QListWidget *itemList() const { return m_items; }
    FloatingRecordView *radialPreview() const { return m_preview; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct SliderSpec;
    QSlider *addSliderRow(QWidget *parent, const SliderSpec &spec, QLabel **valueLabel);
    void onSliderMoved(const QString &key, int stored);
    void overlaySizeChanged();
    void buttonSizeChanged();
    void floatingButtonActivationChanged(bool on);
    void showAIToolsChanged(bool on);
    void showOverlayForPreview(OverlayType type);
    void resetOverlayPlacement();
    void forgetDraggedPoint(const QString &displayID);
    void reloadPositionPicker();
    void reloadItems();
    void rebuildPreview();
    void updateEnabledState();
    void onItemChanged(QListWidgetItem *item);
    AppActivity appStatus() const;

    UserDefaults &m_defaults;
    QPointer<FloatingRecordViewModel> m_menuModel;
    QPointer<IntelligenceViewModel> m_catalogue;
    Hooks m_hooks;
    // Not shown: a new value redraws the position picker for the display under the pointer.
    std::optional<QString> m_screenName;

    QSlider *m_overlaySize = nullptr;
    QLabel *m_overlaySizeValue = nullptr;
    QComboBox *m_position = nullptr;
    QCheckBox *m_timer = nullptr;
    QCheckBox *m_activation = nullptr;
    QWidget *m_buttonRows = nullptr;
    QSlider *m_buttonSize = nullptr;
    QLabel *m_buttonSizeValue = nullptr;
    QSlider *m_buttonTransparency = nullptr;
    QLabel *m_buttonTransparencyValue = nullptr;
    QCheckBox *m_showAITools = nullptr;
    QWidget *m_previewSection = nullptr;
    QHBoxLayout *m_previewLayout = nullptr;
    FloatingRecordView *m_preview = nullptr;
    QListWidget *m_items = nullptr;
};
