#pragma once

#include <QString>

// The e-mail address of the last login request.
struct LoginEmailModel {
    QString email;
};
