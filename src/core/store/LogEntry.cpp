/*
 * Defines the LogEntry entity's six columns, whose order must match the Attribute enum in the
 * header, and its validation rule: the level must be a history level and any file URL a local one.
 */
#include "core/store/LogEntry.h"

const EntityDescription &LogEntry::entityDescription()
{
    // Built once on first call; every LogEntry constructor passes this same description to
    // ManagedObject.
    static const EntityDescription entity(
        QStringLiteral("LogEntry"),
        {
            {QStringLiteral("timestamp"), AttributeType::date, {}},
            {QStringLiteral("level"), AttributeType::int16, 0},
            {QStringLiteral("message"), AttributeType::text, {}},
            {QStringLiteral("requestID"), AttributeType::uuid, {}},
            {QStringLiteral("fileURL"), AttributeType::url, {}},
            {QStringLiteral("fileDurationString"), AttributeType::text, {}},
        },
        []() -> std::shared_ptr<ManagedObject> { return std::make_shared<LogEntry>(); });
    return entity;
}

LogEntry::LogEntry() : ManagedObject(entityDescription()) {}

std::optional<QString> LogEntry::validate() const
{
    // The raw values of HistoryManagerLogLevel: info 0 … success 4.
    if (level() < 0 || level() > 4)
        return QStringLiteral("level %1 is not a history level (0 to 4)").arg(level());
    // A missing URL is allowed; only a present non-file one, e.g. an https URL, fails.
    if (const auto url = fileURL(); url && !url->isLocalFile())
        return QStringLiteral("fileURL is not a local file URL");
    return std::nullopt;
}
