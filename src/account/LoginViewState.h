#pragma once

// What the login screen shows: the e-mail form (logged out), the code form (a login waits for
// confirmation) or the account (logged in).
enum class LoginViewState { showLoginForm, showOtpForm, showLoginDetails };
