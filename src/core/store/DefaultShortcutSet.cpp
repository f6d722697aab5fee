/*
 * Inserts the unsaved UserShortcut rows of the default table into a context, deriving each row's
 * display text from its key code and modifier flags.
 */
#include "core/store/DefaultShortcutSet.h"

#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"

#include <QDateTime>

namespace DefaultShortcutSet {

namespace {
QString letterOf(std::uint16_t keyCode)
{
    // Only the six key codes of the default table have letters; any other code gives an empty
    // string, so combinationText returns the modifier symbols alone.
    switch (keyCode) {
    case 1:
        return QStringLiteral("S");
    case 4:
        return QStringLiteral("H");
    case 13:
        return QStringLiteral("W");
    case 17:
        return QStringLiteral("T");
    case 32:
        return QStringLiteral("U");
    case 37:
        return QStringLiteral("L");
    default:
        return QString();
    }
}
} // namespace

QString combinationText(std::uint16_t keyCode, ModifierFlags::Flags flags)
{
    QString text = ModifierFlags::symbols(flags);
    return text + letterOf(keyCode);
}

std::vector<CreatedRow> insertDefaultRows(ManagedObjectContext &context)
{
    constexpr std::uint16_t kRightOption = 61;
    constexpr std::uint16_t kLeftOption = 58;
    std::vector<CreatedRow> created;
    for (const auto &entry : AppConstants::defaultUserShortcuts()) {
        auto row = context.insertNewObject<UserShortcut>();
        row->setUuid(QUuid::createUuid());
        row->setTimestamp(QDateTime::currentDateTime());
        row->setShortcutActionRawValue(rawValue(entry.action));
        row->setIntelligenceActionItemIdString(entry.intelligenceActionItemId);
        row->setIntelligenceActionCategoryRawValue(entry.intelligenceActionCategory);
        row->setIntelligenceActionCompletionType(entry.intelligenceActionCompletion);
        // An entry with a key gets only its display text. An entry with just a single modifier
        // gets its key code, and only the two named option codes also get a side and "⌥"; any
        // other code leaves the side empty and sets no text.
        if (entry.key) {
            row->setShortcutString(combinationText(*entry.key, entry.modifierFlags));
        } else if (entry.singleModifierKeyCode) {
            const auto code = *entry.singleModifierKeyCode;
            row->setModifierEventKeyCode(qint16(code));
            const bool option = code == kRightOption || code == kLeftOption;
            row->setSingleModifierDirection(code == kRightOption  ? QStringLiteral("right")
                                            : code == kLeftOption ? QStringLiteral("left")
                                                                  : QString());
            if (option)
                row->setShortcutString(QStringLiteral(u"\u2325"));
        }
        // Each call inserts fresh rows with new uuids, so calling it twice puts two sets into the
        // context.
        created.push_back({row, entry});
    }
    return created;
}

} // namespace DefaultShortcutSet
