/*
 * Builds and runs the toast card. The constructor stacks plain-text labels (title, app name,
 * optional status code, message, optional action) and the optional switch in a vertical layout,
 * and records each text's base pixel size so fitTexts can shrink them all by one factor until the
 * layout fits 320 x 240. paintEvent fills a rounded card in the level's colour. A left click
 * released inside, the auto-close timer started at first show, or the switch turned on all end in
 * closeCard, which stores the message when the switch is on and then calls the close handler.
 */
#include "overlays/ODLToastView.h"

#include "core/AppConstants.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/alerts/NeverShowAgainList.h"
#include "overlays/WrapAnywhereLabel.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kTitlePixelSize = 20;
constexpr int kBodyPixelSize = 14;
constexpr int kFootnotePixelSize = 11;
constexpr int kInset = 16;
constexpr int kCornerRadius = 6;
constexpr double kDimmedOpacity = 0.66;
constexpr double kScaleStep = 0.05;

QFont fontOf(int pixelSize, bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
} // namespace

ODLToastView::ODLToastView(ODLToastRequest request, QWidget *parent) : QWidget(parent), m_request(std::move(request))
{
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QPalette pal = palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, Qt::white);
    setPalette(pal);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(kInset, kInset, kInset, kInset);
    stack->setSpacing(6);

    const bool hasTitle = m_request.messageTitle.has_value();
    if (hasTitle)
        addLabel(*m_request.messageTitle, "messageTitle", kTitlePixelSize, true);
    // With a title the app name becomes an 11 px regular footnote; without one it takes the 20 px
    // bold title place.
    addLabel(AppConstants::appNameWithVersion(), "appName", hasTitle ? kFootnotePixelSize : kTitlePixelSize, !hasTitle);
    stack->addStretch(1);
    if (m_request.statusCode) {
        // One translation key for the literal and the number's place.
        QString line = localized("Error: %lld");
        // Only the literal placeholder is replaced, so code 404 reads "Error: 404" as long as the
        // translation keeps "%lld"; a translation without it shows no number.
        line.replace(QLatin1String("%lld"), QString::number(*m_request.statusCode));
        addLabel(line, "statusCode", kBodyPixelSize, true);
    }
    // A message may carry a long path, which has to break anywhere to fit the card.
    addLabel(m_request.messageText, "messageText", kBodyPixelSize, false, new WrapAnywhereLabel(this));
    stack->addStretch(1);
    if (m_request.tapActionText) {
        QLabel *action = addLabel(*m_request.tapActionText, "tapActionText", kBodyPixelSize, false);
        action->setStyleSheet(QStringLiteral("QLabel { border: 2px solid white; padding: 6px; }"));
        action->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        // A button text that fits on one line stays on one line.
        constexpr int kActionChrome = 2 * (6 + 2);
        if (action->fontMetrics().horizontalAdvance(action->text()) + kActionChrome <= kWidth - 2 * kInset)
            action->setWordWrap(false);
        stack->setAlignment(action, Qt::AlignHCenter);
        stack->addStretch(1);
    }
    if (m_request.showNeverShowAgain) {
        m_neverShowAgainBox =
            new QCheckBox(localized("Never show this again.", "Option for user to never show this again."), this);
        m_neverShowAgainBox->setObjectName(QStringLiteral("neverShowAgain"));
        m_neverShowAgainBox->setFocusPolicy(Qt::NoFocus);
        // The switch gets the white text palette and joins m_texts, so fitTexts shrinks it along
        // with the labels.
        m_neverShowAgainBox->setPalette(pal);
        m_neverShowAgainBox->setFont(fontOf(kBodyPixelSize, true));
        m_texts.append({m_neverShowAgainBox, kBodyPixelSize});
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(m_neverShowAgainBox);
        row->addStretch(1);
        stack->addLayout(row);
        connect(m_neverShowAgainBox, &QCheckBox::toggled, this, &ODLToastView::onNeverShowAgainToggled);
    }
    // Runs once every text is in the layout, since the fit is measured over all of them.
    fitTexts();
}

QLabel *ODLToastView::addLabel(const QString &text, const char *name, int pixelSize, bool bold, QLabel *label)
{
    if (!label)
        label = new QLabel(this);
    // Server texts must never be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFont(fontOf(pixelSize, bold));
    label->setPalette(palette());
    layout()->addWidget(label);
    m_texts.append({label, pixelSize});
    return label;
}

void ODLToastView::fitTexts()
{
    // Shrink every text by the same factor, down to half size, until the content fits the card.
    auto *stack = layout();
    // The small epsilon keeps 0.5 reachable despite drift from repeated 0.05 subtractions: eleven
    // tries from 1.0 down to 0.5. If none fits, m_textScale stays at the last try, about 0.5.
    for (double scale = 1.0; scale >= kMinimumTextScale - 1e-9; scale -= kScaleStep) {
        m_textScale = scale;
        for (const auto &[widget, pixelSize] : std::as_const(m_texts)) {
            QFont font = widget->font();
            // Rounds to the nearest pixel and never below 1: a 20 px title at scale 0.75 gets 15
            // px, an 11 px footnote at 0.5 gets 6 px (5.5 + 0.5).
            font.setPixelSize(std::max(1, int(pixelSize * scale + 0.5)));
            widget->setFont(font);
        }
        // Drops the layout's cached sizes so the new fonts are measured.
        stack->invalidate();
        const int needed =
            stack->hasHeightForWidth() ? stack->totalHeightForWidth(kWidth) : stack->totalSizeHint().height();
        if (needed <= kHeight)
            return;
    }
}

bool ODLToastView::isDarkMode()
{
    // Dark mode is read from the application palette: a window colour with lightness below 128 of
    // 255.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor ODLToastView::backgroundColorFor(std::optional<ODLToastViewWarningLevel> level, bool adjustForColorScheme,
                                        bool darkMode)
{
    // The platform's standard red, yellow and green, in their light and dark variants.
    QColor color;
    // A missing level is painted as an error.
    switch (level.value_or(ODLToastViewWarningLevel::error)) {
    case ODLToastViewWarningLevel::error:
        color = darkMode ? QColor(255, 69, 58) : QColor(255, 59, 48);
        break;
    case ODLToastViewWarningLevel::warning:
        color = darkMode ? QColor(255, 214, 10) : QColor(255, 204, 0);
        break;
    case ODLToastViewWarningLevel::message:
        color = darkMode ? QColor(48, 209, 88) : QColor(52, 199, 89);
        break;
    }
    if (adjustForColorScheme && darkMode)
        color.setAlphaF(kDimmedOpacity);
    return color;
}

QColor ODLToastView::backgroundColor() const
{
    return backgroundColorFor(m_request.warningLevel, m_request.adjustForColorScheme, isDarkMode());
}

void ODLToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    QColor color = backgroundColor();
    if (color.alpha() < 255) {
        // Without a compositor nothing shows through; dim towards black as the dark desktop would.
        const double a = color.alphaF();
        // Multiplying each channel by alpha gives an opaque colour: dark-mode red (255, 69, 58) at
        // 0.66 becomes about (168, 46, 38).
        color = QColor::fromRgbF(float(color.redF() * a), float(color.greenF() * a), float(color.blueF() * a));
    }
    painter.fillPath(card, color);
}

void ODLToastView::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms a click; any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ODLToastView::mouseReleaseEvent(QMouseEvent *event)
{
    // Press and release must both be left-button and the release inside the card, so dragging off
    // the card cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (!click)
        return;
    // The tap action runs first, while the card and its request still exist.
    if (m_request.tapAction)
        m_request.tapAction();
    closeCard();
}

void ODLToastView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later show events do not restart the countdown.
    if (m_autoCloseStarted)
        return;
    m_autoCloseStarted = true;
    // The timer belongs to this card: it goes when the card goes, so it never closes a later toast.
    QTimer::singleShot(m_autoCloseInterval, this, &ODLToastView::closeCard);
}

void ODLToastView::onNeverShowAgainToggled(bool on)
{
    m_neverShowAgain = on;
    if (on)
        QTimer::singleShot(kNeverShowAgainCloseDelay, this, &ODLToastView::closeCard);
}

void ODLToastView::closeCard()
{
    // The message text is what the never-show-again list keeps.
    if (m_neverShowAgain)
        NeverShowAgainList(UserDefaults::standard()).add(m_request.messageText);
    // Without a handler the card cannot close the windows, so it only logs.
    if (!m_closeHandler) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's "
                                                "assigned in applicationDidFinishLaunching."));
        return;
    }
    // The handler closes every toast window, this one included; nothing in this method runs after
    // it.
    m_closeHandler();
}
