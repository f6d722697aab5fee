/*
 * Builds the default layout, a key-code-to-text table and two input sources, then answers lookups
 * from public tables that a test may edit. characters() prefers an explicit shifted entry and
 * otherwise upper-cases the plain one.
 */
#include "FakeKeyboardLayout.h"

FakeKeyboardLayout::FakeKeyboardLayout()
{
    // Code 10 has no entry, so characters() returns nullopt for it; 49 maps to a space.
    const QList<QPair<std::uint16_t, QString>> keys = {
        {0, QStringLiteral("a")},  {1, QStringLiteral("s")},  {2, QStringLiteral("d")},  {3, QStringLiteral("f")},
        {4, QStringLiteral("h")},  {5, QStringLiteral("g")},  {6, QStringLiteral("z")},  {7, QStringLiteral("x")},
        {8, QStringLiteral("c")},  {9, QStringLiteral("v")},  {11, QStringLiteral("b")}, {12, QStringLiteral("q")},
        {13, QStringLiteral("w")}, {14, QStringLiteral("e")}, {15, QStringLiteral("r")}, {16, QStringLiteral("y")},
        {17, QStringLiteral("t")}, {18, QStringLiteral("1")}, {31, QStringLiteral("o")}, {32, QStringLiteral("u")},
        {34, QStringLiteral("i")}, {35, QStringLiteral("p")}, {37, QStringLiteral("l")}, {38, QStringLiteral("j")},
        {40, QStringLiteral("k")}, {45, QStringLiteral("n")}, {46, QStringLiteral("m")}, {49, QStringLiteral(" ")},
    };
    for (const auto &[code, text] : keys)
        keyTexts.insert(code, text);
    sources = {InputSource{0, QStringLiteral("English (US)")}, InputSource{1, QStringLiteral("German")}};
}

std::optional<QString> FakeKeyboardLayout::characters(std::uint16_t keyCode, ModifierFlags::Flags flags) const
{
    if (!available)
        return std::nullopt;
    // With shift held, an entry in shiftedTexts wins. If shiftedTexts maps 18 to "!", shift+18
    // gives "!", while shift+0 falls through and gives "A".
    if (const auto shifted = shiftedTexts.find(keyCode);
        (flags & ModifierFlags::shift) && shifted != shiftedTexts.end())
        return *shifted;
    const auto it = keyTexts.find(keyCode);
    if (it == keyTexts.end())
        return std::nullopt;
    return (flags & ModifierFlags::shift) ? it->toUpper() : *it;
}

std::optional<InputSource> FakeKeyboardLayout::currentInputSource() const
{
    if (current < 0 || current >= sources.size())
        return std::nullopt;
    return sources.at(current);
}

bool FakeKeyboardLayout::selectInputSource(const InputSource &source)
{
    ++selectCalls;
    if (!sources.contains(source))
        return false;
    // current is set from the source's index field, and currentInputSource() reads it as a list
    // position, so the two must agree.
    current = source.index;
    return true;
}
