#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class IntelligenceResultsActions;
class IntelligenceResultsView;
class IntelligenceViewModel;
class QWidget;
class UserDefaults;

// The one AI results window: opens it with a text (or replaces the content of the open one), places it
// from the stored frame or at the pointer, hands it the window's own keys while it is the active window
// and cleans up when it closes. The frame itself is saved by the application's window-close observer,
// which knows the window by its title. Main thread only.
class IntelligenceResultsController : public QObject {
    Q_OBJECT

public:
    static constexpr const char *kFrameKey = "intelligenceResultsViewFrame";
    static constexpr const char *kAtCursorKey = "showAIResultsViewAtCursorPosition";

    IntelligenceResultsController(IntelligenceViewModel &catalogue, IntelligenceResultsActions &actions,
                                  UserDefaults &defaults, QString windowTitle, QObject *parent = nullptr);
    ~IntelligenceResultsController() override;

    void openIntelligenceResultsWindow(const QString &text);
    void closeIntelligenceResultsWindow();

    QWidget *window() const { return m_window; }
    IntelligenceResultsView *view() const;
    QString windowTitle() const { return m_windowTitle; }

    // The frame moved (and if need be shrunk) into the available area of one of the screens: the one
    // it overlaps most, else the first.
    static QRect clampedToScreens(const QRect &frame, const QList<QRect> &availableAreas);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setContent(const QString &text);
    void placeWindow();
    void intelligenceResultViewControllerWillClose();

    IntelligenceViewModel &m_catalogue;
    IntelligenceResultsActions &m_actions;
    UserDefaults &m_defaults;
    QString m_windowTitle;
    QPointer<QWidget> m_window;
    QPointer<IntelligenceResultsView> m_view;
};
