#pragma once

#include "core/RawValue.h"

#include <array>
#include <utility>

// The account's login state, stored as the setting "lastKnownLoginState".
enum class LoginState { logout, loggedIn, loginProgress };

template <> struct RawValues<LoginState> {
    static constexpr std::array<std::pair<LoginState, QStringView>, 3> table{{
        {LoginState::logout, u"logout"},
        {LoginState::loggedIn, u"loggedIn"},
        {LoginState::loginProgress, u"loginProgress"},
    }};
};
