#include "app/services/HotKeyServices.h"

#include "core/AppConstants.h"
#include "core/store/UserShortcut.h"

QString HotKeyServices::displayTitle(const UserShortcut &shortcut) const
{
    // The binding text as the shortcut editor stores it: a side ("Right-"), then the key text, or
    // "Mouse" and the button number for a mouse row.
    QString text;
    if (const auto direction = shortcut.singleModifierDirection(); direction && !direction->isEmpty())
        text = direction->left(1).toUpper() + direction->mid(1) + u'-';
    if (shortcut.mouseEventMouseButton() < 0) {
        const std::optional<QString> keys = shortcut.shortcutString();
        if (!keys || keys->isEmpty())
            return QString();
        text += *keys;
    } else {
        const QString mouse = AppConstants::localizedMouse();
        text += mouse.left(1).toUpper() + mouse.mid(1) + u' ' + QString::number(shortcut.mouseEventMouseButton());
    }
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    return text;
}
