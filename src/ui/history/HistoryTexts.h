#pragma once

#include <QColor>
#include <QDateTime>
#include <QPalette>
#include <QString>

#include <optional>

// The texts and colours of the History tab, apart from the widgets that show them.
namespace HistoryTexts {

// Messages longer than this many characters are shown shortened.
constexpr int kMaxShownMessageLength = 4096;

// "dd/MM/yyyy, HH:mm:ss, <duration>" in local time, or "/" without a usable timestamp.
QString timeLine(const std::optional<QDateTime> &timestamp, const QString &duration);
// The message as shown: its first 4096 characters and "(…)" when it is longer.
QString shownMessage(const QString &message);
// The message colour of a history level (the stored number); unknown levels are secondary.
QColor levelColor(int level, const QPalette &palette);
// "<n> entry" / "<n> entries".
QString entryCount(qint64 count);
// The days button: "<n> day", "<n> days" above one, "Forever" for 0.
QString retentionDays(int days);
// Beside the days field: "day", "days" above one, "forever" for 0.
QString retentionUnit(int days);

} // namespace HistoryTexts
