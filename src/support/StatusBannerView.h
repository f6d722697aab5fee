#pragma once

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

// The timed message card with the application's icon, shown over the panes. It follows the
// application state's banner message: a text shows it (fading in), none removes it (fading out).
// Its time-out starts once per appearance, when it is first known, and clears whatever text is
// current then.
class StatusBannerView : public QFrame {
    Q_OBJECT

public:
    static constexpr int kHeight = 120;
    static constexpr int kFadeMs = 500;
    // How far below the top of the panes the card sits (twice the main tab's wrapper height).
    static constexpr int kOffsetDown = 164;
    static constexpr int kIconSide = 64;

    struct Hooks {
        std::function<void(bool)> setIsShowingBanner; // AppState.isShowingBanner
        std::function<void()> clearStatusBanner;      // AppState.clearStatusBanner()
        std::function<void(int delayMs, std::function<void()> call)> callLater;
    };

    explicit StatusBannerView(Hooks hooks, QWidget *parent = nullptr);

    // The application state's message and time-out changed.
    void follow(const std::optional<QString> &message, const std::optional<double> &timeoutSeconds);

    bool isShowing() const { return m_isShowing; }
    QString message() const;

private:
    void fadeTo(double opacity, std::function<void()> done);

    Hooks m_hooks;
    QLabel *m_icon;
    QLabel *m_text;
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_fade;
    bool m_isShowing = false;
    // Which appearance a pending time-out belongs to: a banner removed and shown again is a new one.
    quint64 m_appearance = 0;
    bool m_timeoutStarted = false;
};
