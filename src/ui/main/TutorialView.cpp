/*
 * Fills the tutorial window for one missing permission. Static lookups map each item to its title,
 * explanation, hint, picture resource and usability warning. The constructor lays these out above
 * Cancel and Continue buttons. Every way out goes through closeTutorial, which runs at most once
 * and uses the close hook when one is given, or otherwise closes the top-level window. Continue
 * first calls the requestAccess hook. The window also closes itself once the usability manager
 * stops reporting the matching warning.
 */
#include "ui/main/TutorialView.h"

#include "core/Localization.h"
#include "core/LogManager.h"
#include "support/UsabilityManager.h"
#include "ui/main/TutorialPicture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Q_INIT_RESOURCE has to be called from a function outside any namespace. It registers the
// tutorial_pictures resource that the picture paths are looked up in.
static void initTutorialPictures()
{
    Q_INIT_RESOURCE(tutorial_pictures);
}

QString TutorialView::title(UserTutorialItem item)
{
    switch (item) {
    // Named after what the desktop offers: an X11 session and the sound server's monitor source.
    case UserTutorialItem::accessibility:
        return localized("Keyboard & Typing (X11)");
    case UserTutorialItem::microphone:
        return localized("Microphone Access");
    case UserTutorialItem::screenCapture:
        return localized("Computer Audio Recording");
    }
    // Reached only for a value outside the enumerators, and the empty text leaves the label blank.
    return QString();
}

QString TutorialView::explanation(UserTutorialItem item)
{
    switch (item) {
    case UserTutorialItem::accessibility:
        return localized("Ordella sees your shortcuts and types the transcription into other applications through "
                         "the X server's XTEST and XInput2 extensions. Run Ordella in an X11 session that offers "
                         "both.");
    case UserTutorialItem::microphone:
        return localized("Ordella records your voice through the sound server (PulseAudio or PipeWire). The sound "
                         "server must answer and offer an input source, such as a microphone.");
    case UserTutorialItem::screenCapture:
        return localized("To record the computer's audio, the sound server must offer a monitor source of an output "
                         "device.");
    }
    return QString();
}

QString TutorialView::hint(UserTutorialItem item)
{
    switch (item) {
    case UserTutorialItem::accessibility:
        return localized("You may need to log out and choose an X11 session (\"GNOME on Xorg\" or similar).");
    case UserTutorialItem::microphone:
        return localized("Your microphone can be chosen and unmuted in the desktop's sound settings.");
    case UserTutorialItem::screenCapture:
        return localized("You can list the sources with \"pactl list short sources\"; monitors end in \".monitor\".");
    }
    return QString();
}

QString TutorialView::imageResource(UserTutorialItem item)
{
    // This static method registers the resource as well, because it can be called before any
    // TutorialView has been constructed.
    initTutorialPictures();
    QString base;
    switch (item) {
    case UserTutorialItem::accessibility:
        base = QStringLiteral("Accessibility_Sequoia");
        break;
    case UserTutorialItem::microphone:
        base = QStringLiteral("Microphone_Sequoia");
        break;
    case UserTutorialItem::screenCapture:
        base = QStringLiteral("ScreenCapture_Sequoia");
        break;
    }
    // E.g. microphone gives ":/tutorial/Microphone_Sequoia_Light.svg".
    return QStringLiteral(":/tutorial/") + base + QStringLiteral("_Light.svg");
}

UsabilityWarning TutorialView::warning(UserTutorialItem item)
{
    switch (item) {
    case UserTutorialItem::accessibility:
        return UsabilityWarning::accessibility;
    case UserTutorialItem::microphone:
        return UsabilityWarning::microphone;
    case UserTutorialItem::screenCapture:
        return UsabilityWarning::screenCapture;
    }
    // This fallback only applies to values outside the enumerators.
    return UsabilityWarning::accessibility;
}

TutorialView::TutorialView(UserTutorialItem item, UsabilityManager &usabilityManager, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_item(item), m_usabilityManager(usabilityManager), m_hooks(std::move(hooks)),
      m_title(new QLabel(title(item), this)), m_explanation(new QLabel(explanation(item), this)),
      m_hint(new QLabel(hint(item), this)), m_cancel(new QPushButton(localized("Cancel"), this)),
      m_continue(new QPushButton(localized("Continue"), this))
{
    initTutorialPictures();
    setObjectName(QStringLiteral("tutorial-view"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);

    QFont titleFont = m_title->font();
    // The title is 1.6 times the default size, e.g. 10 pt becomes 16 pt, and bold.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    for (QLabel *label : {m_title, m_explanation, m_hint}) {
        // Plain text keeps characters in translated strings from being read as rich text, and word
        // wrap lets long explanations fold to the window width.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    QFont hintFont = m_hint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 0.85);
    m_hint->setFont(hintFont);
    // Only the hint's own palette is changed, fading its text to 66% alpha while other widgets
    // keep the normal colour.
    QPalette faded = m_hint->palette();
    QColor text = faded.color(QPalette::WindowText);
    text.setAlphaF(0.66f);
    faded.setColor(QPalette::WindowText, text);
    m_hint->setPalette(faded);

    layout->addWidget(m_title);
    layout->addWidget(m_explanation);
    // The picture's stretch factor of 1 lets it take the spare height ahead of the zero-factor
    // spacer below.
    layout->addWidget(new TutorialPicture(imageResource(item), this), 1);
    layout->addStretch(0);

    auto *buttons = new QHBoxLayout;
    m_cancel->setObjectName(QStringLiteral("tutorial-cancel"));
    m_continue->setObjectName(QStringLiteral("tutorial-continue"));
    m_continue->setDefault(true);
    // The stylesheet fixes white text on a blue fill, whatever the platform style.
    m_continue->setStyleSheet(QStringLiteral("QPushButton { color: white; background-color: rgb(0, 122, 255); "
                                             "border-radius: 5px; padding: 5px 12px; }"));
    for (QPushButton *button : {m_cancel, m_continue}) {
        // Expanding buttons with equal stretch split the row evenly.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    layout->addLayout(buttons);
    layout->addWidget(m_hint);

    connect(m_cancel, &QPushButton::clicked, this, &TutorialView::closeTutorial);
    // requestAccess runs before the close, so the hook is called while the window still exists.
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (m_hooks.requestAccess)
            m_hooks.requestAccess(m_item);
        closeTutorial();
    });
    // Granted meanwhile (the check no longer reports it): nothing left to explain.
    connect(&m_usabilityManager, &UsabilityManager::activeWarningsChanged, this, [this] {
        // warning(m_item) maps the item to the manager's warning, and every change of the active
        // set checks it again.
        if (!m_usabilityManager.isActive(warning(m_item)))
            closeTutorial();
    });
}

void TutorialView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Logs only on the first show, not every time the window is shown again.
    if (m_logged)
        return;
    m_logged = true;
    LogManager::shared().log(LogLevel::info,
                             QStringLiteral("TutorialView opened with UserTutorialItem: ") + rawValue(m_item));
}

void TutorialView::closeTutorial()
{
    // m_closing stops a second close, e.g. when a warnings change arrives after Continue has
    // already closed the window.
    if (m_closing)
        return;
    m_closing = true;
    // Without a close hook, this closes the top-level window that contains the view.
    if (m_hooks.close)
        m_hooks.close();
    else if (QWidget *w = window())
        w->close();
}
