#pragma once

#include <QCoreApplication>
#include <QString>

// Interface texts are looked up by their English text, with a comment for translators; where no
// translation is installed the English key itself is shown.
inline QString localized(const char *key, const char *comment = nullptr)
{
    return QCoreApplication::translate("Localizable", key, comment);
}
