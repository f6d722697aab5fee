#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ManagedObjectContext;
class Substitution;

// The user's text substitutions, applied before any text is inserted: whole words only, any letter
// case, and the replacement takes the letter case of the words it replaces.

// Every stored substitution row, in the store's order; empty (and logged) when the store fails.
std::vector<std::shared_ptr<Substitution>> cdGetSubstitutions(ManagedObjectContext &context);

// Applies every stored row in order, then the extra pair (as given, for the editor's row being
// typed). Rows with an empty input are skipped.
QString applySubstitutions(ManagedObjectContext &context, const QString &text,
                           const std::optional<QString> &extraInput = std::nullopt, const QString &extraOutput = {});
// The same on the application's main store.
QString applySubstitutions(const QString &text, const std::optional<QString> &extraInput = std::nullopt,
                           const QString &extraOutput = {});

// Replaces every whole-word occurrence of `input` (matched without regard to case, and followed by
// white space, punctuation, a symbol or the end) with `output` shaped like the matched text.
QString replaceWholeWordPreservingCase(const QString &text, const QString &input, const QString &output);
