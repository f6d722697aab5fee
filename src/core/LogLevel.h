#pragma once

#include <QString>

// Severity of a log record; the order (0 to 4) is what callers pass.
enum class LogLevel { debug, info, warning, error, critical };

// The level's name inside a record: "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL".
inline QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QStringLiteral("DEBUG");
    case LogLevel::info:
        return QStringLiteral("INFO");
    case LogLevel::warning:
        return QStringLiteral("WARNING");
    case LogLevel::error:
        return QStringLiteral("ERROR");
    case LogLevel::critical:
        return QStringLiteral("CRITICAL");
    }
    return QStringLiteral("INFO");
}
