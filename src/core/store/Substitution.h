/*
 * Typed accessors over a ManagedObject. Each getter and setter forwards to the base class's typed
 * value function at the slot that its Attribute enumerator names.
 */
#pragma once

#include "core/store/FetchRequest.h"
#include "core/store/ManagedObject.h"

// One text substitution applied before text is inserted.
class Substitution : public ManagedObject {
public:
    // The enumerator values serve as attribute indices, so their order must match the attribute
    // list in entityDescription().
    enum Attribute { kInput, kOutput, kTimestamp, kIsBlankNew };

    static const EntityDescription &entityDescription();
    static FetchRequest fetchRequest() { return FetchRequest{entityDescription().name()}; }

    Substitution();

    std::optional<QString> input() const { return textValue(kInput); }
    void setInput(const std::optional<QString> &v) { setTextValue(kInput, v); }
    std::optional<QString> output() const { return textValue(kOutput); }
    void setOutput(const std::optional<QString> &v) { setTextValue(kOutput, v); }
    std::optional<QDateTime> timestamp() const { return dateValue(kTimestamp); }
    void setTimestamp(const std::optional<QDateTime> &v) { setDateValue(kTimestamp, v); }
    bool isBlankNew() const { return boolValue(kIsBlankNew); }
    void setIsBlankNew(bool v) { setBoolValue(kIsBlankNew, v); }
};
