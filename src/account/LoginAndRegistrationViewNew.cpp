/*
 * Builds a fixed-size stack of three pages (address entry, code entry, logged-in account) and
 * keeps it in step with the presenter. follow() turns each view state into a page, refreshes the
 * account text and code hint, and logs and focuses a page when it changes; it runs once at
 * construction and again on each viewStateChanged. Buttons and Return keys call presenter
 * operations, deferring the login calls to the event loop after setting a busy flag that follow or
 * loginRequestEnded clears. updateControls recomputes button states from the field texts and that
 * flag, and every widget it touches must exist, so the make*Screen builders run before the first
 * follow.
 */
#include "account/LoginAndRegistrationViewNew.h"

#include "account/LoginAndRegistrationPresenter.h"
#include "core/LogManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString screenName(LoginAndRegistrationViewNew::LoginScreen screen)
{
    switch (screen) {
    case LoginAndRegistrationViewNew::LoginScreen::emailEntry:
        return QStringLiteral("emailEntry");
    case LoginAndRegistrationViewNew::LoginScreen::waitingForOtp:
        return QStringLiteral("waitingForOtp");
    case LoginAndRegistrationViewNew::LoginScreen::loggedIn:
        return QStringLiteral("loggedIn");
    }
    return QString();
}

QProgressBar *makeBusyIndicator(QWidget *parent)
{
    auto *indicator = new QProgressBar(parent);
    indicator->setRange(0, 0); // indeterminate
    indicator->setTextVisible(false);
    indicator->setFixedWidth(60);
    // Hidden, it keeps its place so the row does not move.
    QSizePolicy policy = indicator->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    indicator->setSizePolicy(policy);
    return indicator;
}

// Each page lays its rows out top-left with no margins, so the page edges meet the stack's and all
// pages share the same vertical spacing.
QVBoxLayout *column(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LoginAndRegistrationViewNew::kVStackSpacing);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return layout;
}

} // namespace

LoginAndRegistrationViewNew::LoginAndRegistrationViewNew(LoginAndRegistrationPresenter &presenter, QWidget *parent)
    : QWidget(parent), m_presenter(presenter)
{
    setObjectName(QStringLiteral("LoginAndRegistrationViewNew"));
    m_stack = new QStackedWidget(this);
    // Pages are added in the order of LoginScreen, because follow selects the page with
    // int(m_screen): emailEntry is index 0, waitingForOtp 1 and loggedIn 2.
    m_stack->addWidget(makeEmailScreen());
    m_stack->addWidget(makeOtpScreen());
    m_stack->addWidget(makeAccountScreen());
    m_stack->setMaximumWidth(kSectionWidth);
    m_stack->setFixedHeight(kSectionHeight);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_stack, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);

    // The last submitted address is put back into the field; when the presenter returns no model
    // the field stays empty.
    if (const auto model = m_presenter.lastLoginEmailModel())
        m_emailField->setText(model->email);
    connect(&m_presenter, &LoginAndRegistrationPresenter::viewStateChanged, this, &LoginAndRegistrationViewNew::follow);
    // The end of a login request only turns the busy state off; the page stays as it is until the
    // next view state arrives.
    connect(&m_presenter, &LoginAndRegistrationPresenter::loginRequestEnded, this, [this] { setLoading(false); });
    follow(m_presenter.viewState());
}

bool LoginAndRegistrationViewNew::isValidEmail(const QString &text)
{
    // The whole text must match [A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}. Written out: the
    // regular expression engine and its compiler cost half a megabyte at every launch for this one check.
    const auto asciiLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const auto asciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto localChar = [&](QChar c) {
        return asciiLetter(c) || asciiDigit(c) || QStringView(u"._%+-").contains(c);
    };
    const auto domainChar = [&](QChar c) { return asciiLetter(c) || asciiDigit(c) || c == u'.' || c == u'-'; };

    const qsizetype at = text.indexOf(u'@');
    if (at <= 0)
        return false;
    const QStringView local = QStringView(text).left(at);
    const QStringView domain = QStringView(text).mid(at + 1);
    if (!std::all_of(local.begin(), local.end(), localChar) || !std::all_of(domain.begin(), domain.end(), domainChar))
        return false;
    // The top-level part follows the last dot (letters hold no dot), after at least one character.
    const qsizetype dot = domain.lastIndexOf(u'.');
    if (dot < 1 || domain.size() - dot - 1 < 2)
        return false;
    const QStringView top = domain.mid(dot + 1);
    return std::all_of(top.begin(), top.end(), asciiLetter);
}

QWidget *LoginAndRegistrationViewNew::makeEmailScreen()
{
    auto *page = new QWidget;
    QVBoxLayout *layout = column(page);
    layout->addWidget(new QLabel(tr("Register / Login"), page));
    m_emailField = new QLineEdit(page);
    m_emailField->setObjectName(QStringLiteral("emailField"));
    m_emailField->setPlaceholderText(tr("Email"));
    layout->addWidget(m_emailField);
    auto *row = new QHBoxLayout;
    m_submitButton = new QPushButton(tr("Submit"), page);
    m_emailProgress = makeBusyIndicator(page);
    row->addWidget(m_submitButton);
    row->addWidget(m_emailProgress);
    row->addStretch(1);
    layout->addLayout(row);

    // Every keystroke recomputes the Submit button, so it is enabled exactly while the text passes
    // isValidEmail and no request runs.
    connect(m_emailField, &QLineEdit::textChanged, this, [this] { updateControls(); });
    // Return submits a valid address, also while a request runs.
    connect(m_emailField, &QLineEdit::returnPressed, this, [this] {
        if (isValidEmail(m_emailField->text()))
            submitEmail();
    });
    connect(m_submitButton, &QPushButton::clicked, this, &LoginAndRegistrationViewNew::submitEmail);
    return page;
}

QWidget *LoginAndRegistrationViewNew::makeOtpScreen()
{
    auto *page = new QWidget;
    QVBoxLayout *layout = column(page);
    layout->addWidget(new QLabel(tr("Check your email, then click link or enter code provided in email."), page));
    m_otpField = new QLineEdit(page);
    m_otpField->setObjectName(QStringLiteral("otpField"));
    layout->addWidget(m_otpField);
    auto *row = new QHBoxLayout;
    m_verifyButton = new QPushButton(tr("Verify"), page);
    m_cancelButton = new QPushButton(tr("Cancel"), page);
    row->addWidget(m_verifyButton);
    row->addWidget(makeBusyIndicator(page)); // always turning on this screen
    row->addWidget(m_cancelButton);
    row->addStretch(1);
    layout->addLayout(row);

    connect(m_otpField, &QLineEdit::textChanged, this, [this] { updateControls(); });
    connect(m_otpField, &QLineEdit::returnPressed, this, [this] {
        if (!m_otpField->text().isEmpty())
            submitOtp();
    });
    connect(m_verifyButton, &QPushButton::clicked, this, &LoginAndRegistrationViewNew::submitOtp);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_presenter.resetLoginState(); });
    return page;
}

QWidget *LoginAndRegistrationViewNew::makeAccountScreen()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("Logged in as"), page);
    m_accountEmail = new QLabel(page);
    m_accountEmail->setObjectName(QStringLiteral("accountEmail"));
    m_accountEmail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label, 0, Qt::AlignTop);
    row->addWidget(m_accountEmail, 1, Qt::AlignTop);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(kVStackSpacing);
    m_logoutButton = new QPushButton(tr("Logout"), page);
    m_refreshButton = new QPushButton(tr("Refresh"), page);
    buttons->addWidget(m_logoutButton);
    buttons->addWidget(m_refreshButton);
    buttons->addStretch(1);
    auto *buttonColumn = new QWidget(page);
    buttonColumn->setLayout(buttons);
    // The button column takes a fifth of the section width: 553 / 5.0 = 110.6, rounded to 111
    // pixels.
    buttonColumn->setFixedWidth(qRound(kSectionWidth / 5.0));
    row->addWidget(buttonColumn, 0, Qt::AlignRight | Qt::AlignTop);

    connect(m_logoutButton, &QPushButton::clicked, this, [this] { m_presenter.onClickLogout(); });
    connect(m_refreshButton, &QPushButton::clicked, this, [this] {
        m_presenter.updateViewState();
        m_presenter.onViewLoad();
    });
    return page;
}

void LoginAndRegistrationViewNew::submitEmail()
{
    const QString email = m_emailField->text();
    setLoading(true);
    // The address is stored before the request leaves; this stored model is what the constructor
    // reads back to prefill the field.
    m_presenter.setLastLoginEmailModel(LoginEmailModel{email});
    // The presenter call is deferred to the event loop with the presenter as context, so it runs
    // after this handler returns and is dropped if the presenter is destroyed first; the address
    // is captured by value, so later edits do not change what is sent.
    QTimer::singleShot(0, &m_presenter, [presenter = &m_presenter, email] { presenter->onClickLoginSubmit(email); });
}

void LoginAndRegistrationViewNew::submitOtp()
{
    setLoading(true);
    const auto uuid = m_presenter.requestUUID();
    // Without a request id nothing is sent, and the busy state stays set until follow or
    // loginRequestEnded clears it.
    if (!uuid)
        return;
    const QString code = m_otpField->text();
    QTimer::singleShot(0, &m_presenter,
                       [presenter = &m_presenter, uuid = *uuid, code] { presenter->onClickOtpSubmit(uuid, code); });
}

void LoginAndRegistrationViewNew::follow(LoginViewState state)
{
    m_isLoading = false;
    switch (state) {
    case LoginViewState::showLoginForm:
        m_screen = LoginScreen::emailEntry;
        // Returning to the address form clears both fields, so no address or code from the
        // previous attempt remains.
        m_emailField->clear();
        m_otpField->clear();
        break;
    case LoginViewState::showOtpForm:
        m_screen = LoginScreen::waitingForOtp;
        break;
    case LoginViewState::showLoginDetails:
        m_screen = LoginScreen::loggedIn;
        break;
    }
    const auto details = m_presenter.userDetails();
    // Without user details the account label shows "-" and the code hint ends with no address.
    m_accountEmail->setText(details ? details->email : QStringLiteral("-"));
    m_otpField->setPlaceholderText(tr("Enter code from email: ") + (details ? details->email : QString()));
    const int index = int(m_screen);
    // m_shownScreenLogged forces the first call through even though the stack already shows page
    // 0; after that, a repeated state leaves the page, the log and the focus alone.
    if (m_stack->currentIndex() != index || !m_shownScreenLogged) {
        m_shownScreenLogged = true;
        m_stack->setCurrentIndex(index);
        LogManager::shared().log(LogLevel::info,
                                 QStringLiteral("LoginAndRegistrationViewNew - screen: ") + screenName(m_screen));
        focusCurrentField();
    }
    updateControls();
}

void LoginAndRegistrationViewNew::setLoading(bool loading)
{
    m_isLoading = loading;
    updateControls();
}

void LoginAndRegistrationViewNew::updateControls()
{
    // Verify depends only on a non-empty code, not on m_isLoading, and the code page's busy
    // indicator is not touched here.
    m_submitButton->setEnabled(isValidEmail(m_emailField->text()) && !m_isLoading);
    m_emailProgress->setVisible(m_isLoading);
    m_verifyButton->setEnabled(!m_otpField->text().isEmpty());
}

// Focus is set again on each show, so the field of the current page gets it when the section
// becomes visible.
void LoginAndRegistrationViewNew::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusCurrentField();
}

void LoginAndRegistrationViewNew::focusCurrentField()
{
    if (m_screen == LoginScreen::emailEntry)
        m_emailField->setFocus(Qt::OtherFocusReason);
    else if (m_screen == LoginScreen::waitingForOtp)
        m_otpField->setFocus(Qt::OtherFocusReason);
}
