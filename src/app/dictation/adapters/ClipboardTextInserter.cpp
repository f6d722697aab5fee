/*
 * Implements the TextInserter port by pasting. injectText saves a copy of the clipboard, puts the
 * text on it and posts Control+V. After restoreDelay it puts the saved contents back, but only if
 * the clipboard still holds that text. applySubstitutions reads every Substitution row from the
 * view context and passes the pairs to substitute, which replaces whole words case-insensitively,
 * one pair at a time.
 */
#include "app/dictation/adapters/ClipboardTextInserter.h"

#include "app/dictation/adapters/QtSelectionClipboard.h"

#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/Substitution.h"
#include "platform/KeyChordPoster.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>

namespace {
constexpr KeyChordPoster::Keysym kControlL = 0xffe3;
constexpr KeyChordPoster::Keysym kLetterV = 0x0076;
} // namespace

ClipboardTextInserter::ClipboardTextInserter(std::shared_ptr<KeyChordPoster> keys, ManagedObjectContext &viewContext,
                                             UserDefaults &defaults, std::chrono::milliseconds restoreDelay,
                                             QObject *parent)
    : QObject(parent), m_keys(std::move(keys)), m_viewContext(viewContext), m_defaults(defaults),
      m_restoreDelay(restoreDelay)
{
}

QString ClipboardTextInserter::substitute(QString text, const std::vector<std::pair<QString, QString>> &pairs)
{
    for (const auto &[input, output] : pairs) {
        // An empty input would match empty positions and insert the output there, so it is
        // skipped.
        if (input.isEmpty())
            continue;
        // The lookarounds limit matches to whole words. For example, with "cat" → "dog", "Cat sat"
        // becomes "dog sat", but "catalog" is left alone. Escaping the input keeps its characters
        // literal.
        const QRegularExpression word(
            QStringLiteral("(?<!\\w)") + QRegularExpression::escape(input) + QStringLiteral("(?!\\w)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        // The output is literal text, never a pattern.
        QString result;
        qsizetype last = 0;
        auto matches = word.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            result += QStringView(text).mid(last, match.capturedStart() - last);
            result += output;
            last = match.capturedEnd();
        }
        result += QStringView(text).mid(last);
        // Each pair runs on the previous pair's output, so a later pair can rewrite an earlier
        // pair's replacement.
        text = result;
    }
    return text;
}

QString ClipboardTextInserter::applySubstitutions(const QString &text)
{
    auto rows = m_viewContext.fetch<Substitution>();
    if (const auto *error = std::get_if<StoreError>(&rows)) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("applySubstitutions() - fetch failed: ") + error->description());
        return text;
    }
    std::vector<std::pair<QString, QString>> pairs;
    for (const auto &row : std::get<std::vector<std::shared_ptr<Substitution>>>(rows))
        pairs.emplace_back(row->input().value_or(QString()), row->output().value_or(QString()));
    return substitute(text, pairs);
}

void ClipboardTextInserter::injectText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    std::shared_ptr<QMimeData> saved = QtSelectionClipboard::copyOf(clipboard->mimeData(QClipboard::Clipboard));
    clipboard->setText(text, QClipboard::Clipboard);
    // With no poster, or a chord that can't be posted, the text stays on the clipboard and the
    // saved copy is dropped, so the user's earlier clipboard is never given back.
    if (!m_keys || !m_keys->postKeyChord({kControlL, kLetterV})) {
        LogManager::shared().log(
            LogLevel::error,
            QStringLiteral("injectTextViaPaste() - could not post the paste keystroke, text left on the clipboard"));
        return;
    }
    // With copyTranscript on, the transcript stays on the clipboard and no restore is scheduled.
    if (m_defaults.value(QStringLiteral("copyTranscript")).toBool())
        return;
    QTimer::singleShot(m_restoreDelay, this, [saved, text] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // The user copied something else meanwhile: leave it.
        if (clipboard->text(QClipboard::Clipboard) != text)
            return;
        if (saved)
            clipboard->setMimeData(QtSelectionClipboard::copyOf(saved.get()).release(), QClipboard::Clipboard);
        else
            clipboard->clear(QClipboard::Clipboard);
    });
}

void ClipboardTextInserter::putOnClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
