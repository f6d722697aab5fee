#include "transcription/delivery/SubstitutionEngine.h"

#include "core/LogManager.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/PersistenceController.h"
#include "core/store/Substitution.h"

#include <QRegularExpression>

namespace {

// Each blank-separated word with its first letter in upper case and the rest in lower case.
QString capitalized(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (const QChar character : text) {
        if (character.isSpace()) {
            result += character;
            wordStart = true;
            continue;
        }
        result += wordStart ? QString(character).toUpper() : QString(character).toLower();
        wordStart = false;
    }
    return result;
}

} // namespace

std::vector<std::shared_ptr<Substitution>> cdGetSubstitutions(ManagedObjectContext &context)
{
    auto rows = context.fetch<Substitution>();
    if (const auto *error = std::get_if<StoreError>(&rows)) {
        LogManager::shared().log(
            LogLevel::error, QStringLiteral("cdGetSubstitutions() - error while fetching existing substitutions: ") +
                                 error->description());
        return {};
    }
    return std::get<std::vector<std::shared_ptr<Substitution>>>(std::move(rows));
}

QString applySubstitutions(ManagedObjectContext &context, const QString &text, const std::optional<QString> &extraInput,
                           const QString &extraOutput)
{
    QString result = text;
    for (const auto &row : cdGetSubstitutions(context))
        result = replaceWholeWordPreservingCase(result, row->input().value_or(QString()).toLower(),
                                                row->output().value_or(QString()));
    if (extraInput)
        result = replaceWholeWordPreservingCase(result, *extraInput, extraOutput);
    return result;
}

QString applySubstitutions(const QString &text, const std::optional<QString> &extraInput, const QString &extraOutput)
{
    return applySubstitutions(PersistenceController::shared().viewContext(), text, extraInput, extraOutput);
}

QString replaceWholeWordPreservingCase(const QString &text, const QString &input, const QString &output)
{
    // An empty input would match at the end of every word and insert the output there.
    if (input.isEmpty())
        return text;
    // Most rules do not occur in a given text: skip their pattern, whose compilation costs far more
    // than this search (1 000 rules made every keystroke in the substitutions editor slow).
    if (!text.contains(input, Qt::CaseInsensitive))
        return text;
    // The input is literal text, never a pattern.
    const QRegularExpression pattern(
        QStringLiteral("\\b") + QRegularExpression::escape(input) + QStringLiteral("(?=[\\s\\p{P}\\p{S}]|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    std::vector<QRegularExpressionMatch> matches;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        matches.push_back(it.next());

    const QString lowerInput = input.toLower();
    QString result = text;
    // Last to first, so the earlier ranges stay where they are.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        const QString matched = it->captured();
        if (matched.toLower() != lowerInput)
            continue;
        QString base;
        if (matched == input)
            base = output;
        else if (matched == lowerInput)
            base = output.toLower();
        else
            base = output.toUpper();
        QString shaped;
        if (matched == capitalized(matched))
            shaped = capitalized(base);
        else if (matched == matched.toUpper())
            shaped = base.toUpper();
        else
            shaped = base.toLower();
        result.replace(it->capturedStart(), it->capturedLength(), shaped);
    }
    return result;
}
