/*
 * Declares the preset row type, whose getters and setters reach ManagedObject's typed value slots
 * through the Attribute index of each column.
 */
#pragma once

#include "core/store/FetchRequest.h"
#include "core/store/ManagedObject.h"

// One AI preset of the user.
class IntelligencePreset : public ManagedObject {
public:
    // Must list the attributes in the same order as IntelligencePreset::entityDescription(), since
    // each index selects a column.
    enum Attribute { kUuid, kOrder, kTitle, kModel, kPrompt };

    static const EntityDescription &entityDescription();
    // An unfiltered, unsorted request for every preset; callers add predicates or sort descriptors
    // themselves.
    static FetchRequest fetchRequest() { return FetchRequest{entityDescription().name()}; }

    IntelligencePreset();

    std::optional<QUuid> uuid() const { return uuidValue(kUuid); }
    void setUuid(const std::optional<QUuid> &v) { setUuidValue(kUuid, v); }
    qint16 order() const { return int16Value(kOrder); }
    void setOrder(qint16 v) { setInt16Value(kOrder, v); }
    std::optional<QString> title() const { return textValue(kTitle); }
    void setTitle(const std::optional<QString> &v) { setTextValue(kTitle, v); }
    std::optional<QString> model() const { return textValue(kModel); }
    void setModel(const std::optional<QString> &v) { setTextValue(kModel, v); }
    std::optional<QString> prompt() const { return textValue(kPrompt); }
    void setPrompt(const std::optional<QString> &v) { setTextValue(kPrompt, v); }
};
