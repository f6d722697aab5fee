/*
 * Declares the LogEntry row type: typed getters and setters map each attribute onto
 * ManagedObject's value slots by its Attribute index, and validate() overrides the base check with
 * LogEntry's own rule.
 */
#pragma once

#include "core/store/FetchRequest.h"
#include "core/store/ManagedObject.h"

// One history entry; written only by HistoryManager.
class LogEntry : public ManagedObject {
public:
    // Indices into the entity's attribute list; the order must stay the same as in
    // LogEntry::entityDescription(), or every accessor reads the wrong column.
    enum Attribute { kTimestamp, kLevel, kMessage, kRequestID, kFileURL, kFileDurationString };

    static const EntityDescription &entityDescription();
    // A request for all entries; callers add predicates, e.g. MaintenanceManager's
    // timestamp-less-than filter.
    static FetchRequest fetchRequest() { return FetchRequest{entityDescription().name()}; }

    LogEntry();

    std::optional<QDateTime> timestamp() const { return dateValue(kTimestamp); }
    void setTimestamp(const std::optional<QDateTime> &v) { setDateValue(kTimestamp, v); }
    // Holds the raw HistoryManagerLogLevel number; 0 is the column default.
    qint16 level() const { return int16Value(kLevel); }
    void setLevel(qint16 v) { setInt16Value(kLevel, v); }
    std::optional<QString> message() const { return textValue(kMessage); }
    void setMessage(const std::optional<QString> &v) { setTextValue(kMessage, v); }
    std::optional<QUuid> requestID() const { return uuidValue(kRequestID); }
    void setRequestID(const std::optional<QUuid> &v) { setUuidValue(kRequestID, v); }
    std::optional<QUrl> fileURL() const { return urlValue(kFileURL); }
    void setFileURL(const std::optional<QUrl> &v) { setUrlValue(kFileURL, v); }
    std::optional<QString> fileDurationString() const { return textValue(kFileDurationString); }
    void setFileDurationString(const std::optional<QString> &v) { setTextValue(kFileDurationString, v); }

protected:
    std::optional<QString> validate() const override;
};
