/*
 * Describes the UserShortcut entity with fourteen attributes. Defaults are 0 for order, -1 for the
 * key code and mouse button, and true for hold. Objects whose key code or mouse button is below -1
 * are rejected.
 */
#include "core/store/UserShortcut.h"

const EntityDescription &UserShortcut::entityDescription()
{
    // The list order fixes each attribute's index and must stay in step with the Attribute enum in
    // the header.
    static const EntityDescription entity(
        QStringLiteral("UserShortcut"),
        {
            {QStringLiteral("uuid"), AttributeType::uuid, {}},
            {QStringLiteral("order"), AttributeType::int16, 0},
            {QStringLiteral("timestamp"), AttributeType::date, {}},
            {QStringLiteral("shortcutActionRawValue"), AttributeType::text, {}},
            {QStringLiteral("shortcutString"), AttributeType::text, {}},
            {QStringLiteral("modifierEventKeyCode"), AttributeType::int16, -1},
            {QStringLiteral("singleModifierDirection"), AttributeType::text, {}},
            {QStringLiteral("mouseEventMouseButton"), AttributeType::int16, -1},
            {QStringLiteral("hold"), AttributeType::boolean, true},
            {QStringLiteral("inputLanguageCode"), AttributeType::text, {}},
            {QStringLiteral("intelligenceActionCategoryRawValue"), AttributeType::text, {}},
            {QStringLiteral("intelligenceActionItemIdString"), AttributeType::text, {}},
            {QStringLiteral("intelligenceActionCompletionType"), AttributeType::text, {}},
            {QStringLiteral("modifierEventCharacters"), AttributeType::text, {}},
        },
        []() -> std::shared_ptr<ManagedObject> { return std::make_shared<UserShortcut>(); });
    return entity;
}

UserShortcut::UserShortcut() : ManagedObject(entityDescription()) {}

// Returns a message for the first bad value, or none when both pass. For example, a key code of -2
// gives "modifierEventKeyCode -2 is below -1", and the mouse button is then not checked.
std::optional<QString> UserShortcut::validate() const
{
    // -1 is "none"; anything lower is no key code or button number at all.
    if (modifierEventKeyCode() < -1)
        return QStringLiteral("modifierEventKeyCode %1 is below -1").arg(modifierEventKeyCode());
    if (mouseEventMouseButton() < -1)
        return QStringLiteral("mouseEventMouseButton %1 is below -1").arg(mouseEventMouseButton());
    return std::nullopt;
}
