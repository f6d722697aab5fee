#pragma once

#include "core/alerts/ODLToastRequest.h"

#include <QColor>
#include <QWidget>

#include <chrono>
#include <functional>

class QCheckBox;
class QLabel;
class QTimer;

// The toast card: a coloured 320 x 240 card with the application's name, an optional title, the
// message, an optional "Error: <code>" line, an optional call to action and, when asked for, the
// "Never show this again." switch. A click anywhere (but on the switch) runs the tap action and
// closes the toasts; so does the switch turned on (0.33 s later) and, left alone, a minute.
// Every text is shown as plain text.
class ODLToastView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr std::chrono::milliseconds kAutoCloseInterval{60'000};
    static constexpr std::chrono::milliseconds kNeverShowAgainCloseDelay{330};
    static constexpr double kMinimumTextScale = 0.5;

    explicit ODLToastView(ODLToastRequest request, QWidget *parent = nullptr);

    // What closing does after the digest is stored: close every toast window (AppDelegate.removeODLToast()).
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }
    // For tests; the default is a minute. Takes effect when the card is first shown.
    void setAutoCloseInterval(std::chrono::milliseconds interval) { m_autoCloseInterval = interval; }

    const ODLToastRequest &request() const { return m_request; }
    bool neverShowAgain() const { return m_neverShowAgain; }
    // The factor (0.5 to 1) the texts were shrunk by to fit the card.
    double textScale() const { return m_textScale; }
    QColor backgroundColor() const;

    // The card's colour for a level (none = red), dimmed to opacity 0.66 with `adjustForColorScheme` in dark mode.
    static QColor backgroundColorFor(std::optional<ODLToastViewWarningLevel> level, bool adjustForColorScheme,
                                     bool darkMode);
    static bool isDarkMode();

    // Stores the digest when the switch is on, then runs the close handler.
    void closeCard();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Makes a QLabel unless `label` (parented to the card) is given.
    QLabel *addLabel(const QString &text, const char *name, int pixelSize, bool bold, QLabel *label = nullptr);
    void fitTexts();
    void onNeverShowAgainToggled(bool on);

    ODLToastRequest m_request;
    std::function<void()> m_closeHandler;
    std::chrono::milliseconds m_autoCloseInterval = kAutoCloseInterval;
    bool m_neverShowAgain = false;
    bool m_pressed = false;
    bool m_autoCloseStarted = false;
    double m_textScale = 1.0;
    // Each text's own unscaled size.
    QList<QPair<QWidget *, int>> m_texts;
    QCheckBox *m_neverShowAgainBox = nullptr;
};
