#pragma once

#include "account/LoginViewState.h"

#include <QString>
#include <QWidget>

class LoginAndRegistrationPresenter;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The account section of the Main tab: the e-mail form, the code form while a login waits for
// confirmation, and the logged-in account. Follows the presenter's view state and calls its
// operations from the buttons.
class LoginAndRegistrationViewNew : public QWidget {
    Q_OBJECT

public:
    enum class LoginScreen { emailEntry, waitingForOtp, loggedIn };

    static constexpr int kSectionWidth = 553;
    static constexpr int kSectionHeight = 116;
    static constexpr int kVStackSpacing = 12;

    explicit LoginAndRegistrationViewNew(LoginAndRegistrationPresenter &presenter, QWidget *parent = nullptr);

    // A whole text of name characters, "@", a domain and a dot with at least two letters.
    static bool isValidEmail(const QString &text);

    LoginScreen screen() const { return m_screen; }
    bool isLoading() const { return m_isLoading; }

    QLineEdit *emailField() const { return m_emailField; }
    QLineEdit *otpField() const { return m_otpField; }
    QPushButton *submitButton() const { return m_submitButton; }
    QPushButton *verifyButton() const { return m_verifyButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *logoutButton() const { return m_logoutButton; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    QLabel *accountEmailLabel() const { return m_accountEmail; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeEmailScreen();
    QWidget *makeOtpScreen();
    QWidget *makeAccountScreen();
    void submitEmail();
    void submitOtp();
    void follow(LoginViewState state);
    void setLoading(bool loading);
    void updateControls();
    void focusCurrentField();

    LoginAndRegistrationPresenter &m_presenter;
    LoginScreen m_screen = LoginScreen::emailEntry;
    bool m_isLoading = false;
    bool m_shownScreenLogged = false;

    QStackedWidget *m_stack = nullptr;
    QLineEdit *m_emailField = nullptr;
    QPushButton *m_submitButton = nullptr;
    QProgressBar *m_emailProgress = nullptr;
    QLineEdit *m_otpField = nullptr;
    QPushButton *m_verifyButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_accountEmail = nullptr;
    QPushButton *m_logoutButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
};
