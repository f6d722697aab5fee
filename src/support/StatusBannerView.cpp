/*
 * Shows a fading message card that mirrors the application's banner message through follow(). A
 * non-empty message shows the card and fades it in; an absent or empty one fades it out and hides
 * it only when that fade ends. The hooks report the shown state, clear the application's message
 * when a time-out fires, and schedule delayed calls (a single-shot timer unless supplied).
 * m_appearance changes at every show and every removal, so a time-out scheduled for an earlier
 * appearance does nothing. fadeTo() drives one opacity animation and replaces any fade still
 * running, together with its pending completion.
 */
#include "support/StatusBannerView.h"

#include "core/AppIcon.h"
#include "core/LogManager.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>

StatusBannerView::StatusBannerView(Hooks hooks, QWidget *parent)
    : QFrame(parent), m_hooks(std::move(hooks)), m_icon(new QLabel(this)), m_text(new QLabel(this)),
      m_opacity(new QGraphicsOpacityEffect(this)), m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    // Without a supplied callLater, delayed calls use a single-shot timer whose context is this
    // widget, so they are dropped if the banner is destroyed first.
    if (!m_hooks.callLater)
        m_hooks.callLater = [this](int delayMs, std::function<void()> call) {
            QTimer::singleShot(delayMs, this, std::move(call));
        };
    setObjectName(QStringLiteral("status-banner"));
    // Needed so the style sheet's background and rounded corners paint on this QFrame subclass.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#status-banner { background: palette(base); border-radius: 8px; }"));
    setFixedHeight(kHeight);

    m_icon->setObjectName(QStringLiteral("status-banner-icon"));
    m_icon->setPixmap(AppIcon::icon().pixmap(kIconSide, kIconSide));
    m_text->setObjectName(QStringLiteral("status-banner-message"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(11, 11, 11, 11);
    row->setSpacing(11);
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);

    // Starts fully transparent, so the first follow() with text fades in from zero.
    m_opacity->setOpacity(0.0);
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(kFadeMs);
    hide();
}

QString StatusBannerView::message() const
{
    return m_text->text();
}

void StatusBannerView::follow(const std::optional<QString> &message, const std::optional<double> &timeoutSeconds)
{
    // An empty string counts as no message and removes the banner, the same as nullopt.
    const bool hasText = message.has_value() && !message->isEmpty();
    if (!hasText) {
        // Removing a banner that is already gone does nothing and fires no hook.
        if (!m_isShowing)
            return;
        m_isShowing = false;
        // Moving the appearance on here voids any time-out still pending for the appearance being
        // removed.
        ++m_appearance;
        // hide() and the hook run only when this fade-out finishes; if text arrives first,
        // fadeTo(1.0) disconnects this completion, so the new text is not hidden.
        fadeTo(0.0, [this] {
            hide();
            if (m_hooks.setIsShowingBanner)
                m_hooks.setIsShowingBanner(false);
        });
        return;
    }
    // The text is replaced on every call, also while shown, without restarting the fade or the
    // time-out.
    m_text->setText(*message);
    if (!m_isShowing) {
        m_isShowing = true;
        // A new appearance may start its own time-out, even if the previous appearance already
        // started one.
        m_timeoutStarted = false;
        ++m_appearance;
        if (m_hooks.setIsShowingBanner)
            m_hooks.setIsShowingBanner(true);
        show();
        // Keeps the card above the sibling panes it overlays.
        raise();
        fadeTo(1.0, {});
        // Banner texts can carry the user's e-mail address (the login's "we sent a code to …"): never logged.
        LogManager::shared().log(LogLevel::info,
                                 QStringLiteral("BottomBannerView() - init with message: <privatized>"));
    }
    // The message and its time-out are written one after the other, in either order: the time-out
    // starts when it is first known. A new text while shown changes it in place; a running time-out stays.
    if (timeoutSeconds && !m_timeoutStarted) {
        // Marked before scheduling, so a later follow() in the same appearance that also carries a
        // time-out adds no second timer.
        m_timeoutStarted = true;
        // Seconds are rounded to whole milliseconds, e.g. 2.5 s gives 2500 ms and 0.0004 s gives 0
        // ms; the appearance is captured by value for the check at fire time.
        m_hooks.callLater(int(std::lround(*timeoutSeconds * 1000.0)), [this, appearance = m_appearance] {
            // If the banner was removed since scheduling (and perhaps shown again), m_appearance
            // has moved on and this stale time-out is ignored.
            if (appearance != m_appearance)
                return;
            // The time-out does not hide the card itself; it only asks the application to clear
            // its message, and the card fades out when follow() then gets no text.
            if (m_hooks.clearStatusBanner)
                m_hooks.clearStatusBanner();
        });
    }
}

void StatusBannerView::fadeTo(double opacity, std::function<void()> done)
{
    // Stopping first makes the new fade begin from the current opacity instead of letting the old
    // fade finish.
    m_fade->stop();
    // Drops the completion of an earlier fade, such as the hide of a fade-out that a new message
    // interrupted.
    disconnect(m_fade, &QPropertyAnimation::finished, this, nullptr);
    // Fades toward full opacity use InQuad, fades toward zero use OutQuad.
    m_fade->setEasingCurve(opacity > 0.5 ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
    // Starting from the live opacity lets an interrupted fade turn around smoothly, e.g. from 0.4
    // back up to 1.0.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(opacity);
    if (done)
        connect(m_fade, &QPropertyAnimation::finished, this, std::move(done), Qt::SingleShotConnection);
    m_fade->start();
}
