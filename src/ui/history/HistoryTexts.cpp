/*
 * Turns history data into the strings and colours the History tab shows: a timestamp line, a
 * message shortened at a grapheme limit, a level colour, the entry count and the retention
 * wording. Each function reads only its arguments, the current locale and the translations.
 */
#include "ui/history/HistoryTexts.h"

#include "core/Localization.h"

#include <QLocale>
#include <QTextBoundaryFinder>

namespace HistoryTexts {

QString timeLine(const std::optional<QDateTime> &timestamp, const QString &duration)
{
    if (!timestamp || !timestamp->isValid())
        return QStringLiteral("/");
    const QString date = QLocale().toString(timestamp->toLocalTime(), QStringLiteral("dd/MM/yyyy, HH:mm:ss"));
    // An empty formatted date counts as unusable, like a missing timestamp, and the duration is
    // dropped.
    if (date.isEmpty())
        return QStringLiteral("/");
    return date + QStringLiteral(", ") + duration;
}

QString shownMessage(const QString &message)
{
    // A character is what the user sees as one (a grapheme), so an emoji or an accent is never cut in half.
    if (message.size() <= kMaxShownMessageLength)
        return message;
    // The size check above counts UTF-16 units, which are never fewer than graphemes, so a message
    // within the limit is returned without scanning.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, message);
    int characters = 0;
    qsizetype cut = -1;
    while (graphemes.toNextBoundary() != -1) {
        ++characters;
        // cut keeps the end offset of grapheme number 4096, and the text is cut there only once a
        // 4097th grapheme exists. A message of exactly 4096 graphemes, even if longer in code
        // units, comes back whole. Example: 5000 one-unit letters give left(4096) plus "(…)".
        if (characters == kMaxShownMessageLength)
            cut = graphemes.position();
        else if (characters > kMaxShownMessageLength)
            return message.left(cut) + QStringLiteral("(…)");
    }
    return message;
}

QColor levelColor(int level, const QPalette &palette)
{
    switch (level) {
    case 0: // info
    case 4: // success
        return palette.color(QPalette::WindowText);
    case 1: // warning
        return QColor(255, 204, 0);
    case 2: // error
        return QColor(255, 59, 48);
    case 3: // debug
        return QColor(0, 122, 255);
    default:
        return palette.color(QPalette::PlaceholderText);
    }
}

QString entryCount(qint64 count)
{
    return localized("%1 %2", "Number of history entries")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
}

QString retentionDays(int days)
{
    if (days == 0)
        return localized("Forever", "Text indicating that history items will be kept forever.");
    // The plural "s" is added outside the translation, so 1 gives "1 day", 2 gives "2 days", and
    // any value below 2 stays singular.
    return localized("%1 day", "Text indicating how long history items will be kept. Only translate the word 'day' "
                               "here.")
               .arg(days) +
           (days > 1 ? QStringLiteral("s") : QString());
}

QString retentionUnit(int days)
{
    if (days == 0)
        return localized("forever", "Text indicating that history items will be kept forever.");
    return localized("day", "Constructor indicating how long history items will be kept. Only translate the word "
                            "'day' here, note that we create 'day' and 'days'.") +
           (days > 1 ? QStringLiteral("s") : QString());
}

} // namespace HistoryTexts
