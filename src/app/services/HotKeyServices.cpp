#include "app/services/HotKeyServices.h"

#include "core/AppConstants.h"
#include "core/store/UserShortcut.h"
#include "input/KeyDisplayText.h"

QString HotKeyServices::displayTitle(const UserShortcut &shortcut) const
{
    // The binding in this desktop's words: a side ("Right "), then the keys ("Alt"), or "Mouse" and
    // the button number for a mouse row.
    QString text;
    if (const auto direction = shortcut.singleModifierDirection(); direction && !direction->isEmpty())
        text = direction->left(1).toUpper() + direction->mid(1) + u' ';
    if (shortcut.mouseEventMouseButton() < 0) {
        const std::optional<QString> keys = shortcut.shortcutString();
        if (!keys || keys->isEmpty())
            return QString();
        return text + KeyDisplayText::fromStored(*keys);
    }
    const QString mouse = AppConstants::localizedMouse();
    return text + mouse.left(1).toUpper() + mouse.mid(1) + u' ' + QString::number(shortcut.mouseEventMouseButton());
}
