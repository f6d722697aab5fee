#pragma once

#include "core/OverlayType.h"
#include "overlays/OverlayContentView.h"

#include <QObject>
#include <QPointer>
#include <QScreen>

#include <functional>
#include <memory>
#include <optional>

class DraggablePanel;
class HitTestManager;
class HoverableButton;
class WindowShapes;

// What clicks and drops on an overlay do; the owner of the panels supplies them.
struct OverlayActions {
    std::function<void()> cancel;       // "cancel": cancel the recording and the processing
    std::function<void()> endRecording; // "recording": end the recording through the active shortcut
    std::function<void()> buttonTap;    // the floating button was tapped
    // An overlay window was dragged and dropped at this origin, on this panel.
    std::function<void(const QPoint &)> dragEnded;
};

// Makes the content view of an overlay type at a square size.
using OverlayContentFactory = std::function<std::unique_ptr<OverlayContentView>(OverlayType, int)>;

// The overlay window of one screen and what is in it. The window is unmapped while empty (X has no
// zero-sized windows); its bounding shape is what the content draws and its input shape the hit
// regions over it, plus the drawn parts of the overlays that are dragged by them.
class OverlayViewController : public QObject {
    Q_OBJECT

public:
    OverlayViewController(QScreen *screen, HitTestManager &hitTest, WindowShapes &shapes, OverlayActions actions,
                          OverlayContentFactory contentFactory, bool floatingRecordShowAITools = false,
                          bool floatingButtonActivation = true, QObject *parent = nullptr);
    ~OverlayViewController() override;

    static inline const QString cancelRegionID = QStringLiteral("cancel");

    // Puts the overlay of `type` into a window at (x, y) of side `size` and maps it.
    void addOverlayImage(int x, int y, OverlayType type, int size);
    // Empties the window and clears the hit regions. The window is unmapped, or with `keepMapped`
    // only shaped to nothing, for an overlay about to be shown in its place: mapping a window again
    // has the window manager take it in anew, and a click in that time is lost.
    void clearOverlay(bool keepMapped = false);
    // Keeps the overlay shown as it is, brought to the front, with its hit regions made anew.
    void keepOverlay();
    // Unmaps the window when it holds no overlay.
    void unmapIfEmpty();
    // Registers the hit regions of `type` for where the window now is.
    void updateOverlayHitRegionIfNeeded(std::optional<OverlayType> type);

    void setFloatingRecordShowAITools(bool on) { m_floatingRecordShowAITools = on; }
    void setFloatingButtonActivation(bool on) { m_floatingButtonActivation = on; }
    // Adds or takes away the "❌" of the recording overlay on screen, with its "cancel" region (the
    // AI tools were switched during a recording); the other overlays keep theirs.
    void setCancelButtonShown(bool shown);

    QScreen *screen() const { return m_screen; }
    std::optional<OverlayType> currentOverlayType() const { return m_currentOverlayType; }
    // The type on screen now; none while the window is empty.
    std::optional<OverlayType> shownOverlayType() const { return m_empty ? std::nullopt : m_currentOverlayType; }
    DraggablePanel &panel() const { return *m_panel; }
    OverlayContentView *content() const { return m_content; }
    HoverableButton *overlayButton() const { return m_overlayButton; }
    bool isShowing() const;
    void raise();

private:
    void addCancelButton(int width);
    void updateShapes();
    // The content's drawn region changed, nothing else: the window's other parts are taken as they were.
    void updateDrawnShape();
    void setBoundingShape(QRegion drawn);
    void updateInputShape();
    // Overlays that take no click but on their "❌" still take the pointer where they are drawn, to
    // be dragged by it; elsewhere clicks go on to the windows below.
    bool takesPointerWhereDrawn() const;

    QPointer<QScreen> m_screen;
    HitTestManager &m_hitTest;
    WindowShapes &m_shapes;
    OverlayActions m_actions;
    OverlayContentFactory m_contentFactory;
    bool m_floatingRecordShowAITools;
    bool m_floatingButtonActivation;
    std::unique_ptr<DraggablePanel> m_panel;
    OverlayContentView *m_content = nullptr;    // child of m_panel
    HoverableButton *m_overlayButton = nullptr; // child of m_panel
    std::optional<OverlayType> m_currentOverlayType;
    // The recording overlay ends the recording on a click ("recording" region): built without the
    // AI tools, or given its "❌" back.
    bool m_recordingTakesClicks = false;
    // The shapes last set on the window.
    QRegion m_boundingRegion;
    // The part of the bounding shape that does not animate (the cancel button and the hit regions),
    // for the window frame it was made for.
    QRegion m_fixedRegion;
    QRect m_fixedFor;
    bool m_fixedCoversContent = false;
    QRegion m_inputRegion;
    bool m_boundingSet = false;
    bool m_inputSet = false;
    bool m_empty = true;
};
