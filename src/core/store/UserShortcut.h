/*
 * Typed accessors for a shortcut held in a ManagedObject. Each getter or setter forwards to the
 * base class's typed value function at the slot its Attribute enumerator names. validate() is
 * overridden to bound the key code and the mouse button number.
 */
#pragma once

#include "core/store/FetchRequest.h"
#include "core/store/ManagedObject.h"

// One configured shortcut. A new row binds no key (`modifierEventKeyCode` -1) and no mouse button
// (`mouseEventMouseButton` -1), sorts at `order` 0 and records while held (`hold` true).
class UserShortcut : public ManagedObject {
public:
    // Enumerator values are used as attribute indices, so their order must match the attribute
    // list in entityDescription(). Inserting or moving an enumerator here without changing that
    // list makes every later accessor read and write the wrong attribute.
    enum Attribute {
        kUuid,
        kOrder,
        kTimestamp,
        kShortcutActionRawValue,
        kShortcutString,
        kModifierEventKeyCode,
        kSingleModifierDirection,
        kMouseEventMouseButton,
        kHold,
        kInputLanguageCode,
        kIntelligenceActionCategoryRawValue,
        kIntelligenceActionItemIdString,
        kIntelligenceActionCompletionType,
        kModifierEventCharacters,
    };

    static const EntityDescription &entityDescription();
    static FetchRequest fetchRequest() { return FetchRequest{entityDescription().name()}; }

    UserShortcut();

    // The text, date and uuid attributes are read and written as optionals; the int16 and boolean
    // ones are plain values.
    std::optional<QUuid> uuid() const { return uuidValue(kUuid); }
    void setUuid(const std::optional<QUuid> &v) { setUuidValue(kUuid, v); }
    // Defaults to 0, so new shortcuts all share one position until one is set.
    qint16 order() const { return int16Value(kOrder); }
    void setOrder(qint16 v) { setInt16Value(kOrder, v); }
    std::optional<QDateTime> timestamp() const { return dateValue(kTimestamp); }
    void setTimestamp(const std::optional<QDateTime> &v) { setDateValue(kTimestamp, v); }
    std::optional<QString> shortcutActionRawValue() const { return textValue(kShortcutActionRawValue); }
    void setShortcutActionRawValue(const std::optional<QString> &v) { setTextValue(kShortcutActionRawValue, v); }
    std::optional<QString> shortcutString() const { return textValue(kShortcutString); }
    void setShortcutString(const std::optional<QString> &v) { setTextValue(kShortcutString, v); }
    // -1 means no key; validate() refuses anything lower, though any other qint16 is accepted
    // here.
    qint16 modifierEventKeyCode() const { return int16Value(kModifierEventKeyCode); }
    void setModifierEventKeyCode(qint16 v) { setInt16Value(kModifierEventKeyCode, v); }
    std::optional<QString> singleModifierDirection() const { return textValue(kSingleModifierDirection); }
    void setSingleModifierDirection(const std::optional<QString> &v) { setTextValue(kSingleModifierDirection, v); }
    // Same rule as the key code: -1 is no button, and anything lower fails validation.
    qint16 mouseEventMouseButton() const { return int16Value(kMouseEventMouseButton); }
    void setMouseEventMouseButton(qint16 v) { setInt16Value(kMouseEventMouseButton, v); }
    // Defaults to true for a new object.
    bool hold() const { return boolValue(kHold); }
    void setHold(bool v) { setBoolValue(kHold, v); }
    std::optional<QString> inputLanguageCode() const { return textValue(kInputLanguageCode); }
    void setInputLanguageCode(const std::optional<QString> &v) { setTextValue(kInputLanguageCode, v); }
    std::optional<QString> intelligenceActionCategoryRawValue() const
    {
        return textValue(kIntelligenceActionCategoryRawValue);
    }
    void setIntelligenceActionCategoryRawValue(const std::optional<QString> &v)
    {
        setTextValue(kIntelligenceActionCategoryRawValue, v);
    }
    std::optional<QString> intelligenceActionItemIdString() const { return textValue(kIntelligenceActionItemIdString); }
    void setIntelligenceActionItemIdString(const std::optional<QString> &v)
    {
        setTextValue(kIntelligenceActionItemIdString, v);
    }
    std::optional<QString> intelligenceActionCompletionType() const
    {
        return textValue(kIntelligenceActionCompletionType);
    }
    void setIntelligenceActionCompletionType(const std::optional<QString> &v)
    {
        setTextValue(kIntelligenceActionCompletionType, v);
    }
    std::optional<QString> modifierEventCharacters() const { return textValue(kModifierEventCharacters); }
    void setModifierEventCharacters(const std::optional<QString> &v) { setTextValue(kModifierEventCharacters, v); }

protected:
    // Overrides the base class's check and returns a message for an out-of-range key code or mouse
    // button, or none otherwise.
    std::optional<QString> validate() const override;
};
