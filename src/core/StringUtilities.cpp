/*
 * Implements the emoji, control-character and hashing helpers. Emoji detection tests each Unicode
 * scalar against ICU's Emoji property above a lower bound. The two emoji filters walk grapheme
 * clusters with QTextBoundaryFinder and keep or drop each whole cluster according to whether it
 * contains such a scalar.
 */
#include "core/StringUtilities.h"

#include <QCryptographicHash>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace StringUtilities {

namespace {
constexpr char32_t kFirstCountedEmoji = 0x238D;

// Qt has no Emoji property; ICU has the character database's.
bool isCountedEmoji(char32_t scalar)
{
    return scalar >= kFirstCountedEmoji && u_hasBinaryProperty(UChar32(scalar), UCHAR_EMOJI);
}

template <typename Keep> QString filterClusters(const QString &text, Keep keep)
{
    QString result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // toNextBoundary() returns -1 after the last boundary. The text from start to each boundary is
    // one cluster, so the clusters cover the whole text without gaps, and keeping every cluster
    // would return the input unchanged.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QString cluster = text.mid(start, end - start);
        if (keep(containsEmoji(cluster)))
            result += cluster;
        start = end;
    }
    return result;
}
} // namespace

bool containsEmoji(const QString &text)
{
    for (const char32_t scalar : text.toUcs4()) {
        if (isCountedEmoji(scalar))
            return true;
    }
    return false;
}

QString removingEmoji(const QString &text)
{
    return filterClusters(text, [](bool emoji) { return !emoji; });
}

QString onlyEmoji(const QString &text)
{
    return filterClusters(text, [](bool emoji) { return emoji; });
}

QList<char32_t> controlScalars(const QString &text)
{
    QList<char32_t> result;
    for (const char32_t scalar : text.toUcs4()) {
        // Collects C0 controls and DEL only; C1 controls such as U+0085 are not collected.
        if (scalar < 0x20 || scalar == 0x7F)
            result.append(scalar);
    }
    return result;
}

std::optional<QString> sha256HexString(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace StringUtilities
