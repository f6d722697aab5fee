/*
 * Maps the main window's tabs to the raw strings that are stored and compared, and back again.
 * rawValue gives each tab its string. contentViewTabFromRawValue walks kAllContentViewTabs and
 * returns the first tab whose string matches exactly.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

// The main window's tabs, in sidebar order. The raw values are what is stored and compared.
enum class ContentViewTab { main, settings, floatingrecord, files, substitutions, ai, history, about, sendreport };

// The size 9 and this list are kept by hand. A tab left out of the list never parses back from its
// raw value, although rawValue still names it.
inline constexpr std::array<ContentViewTab, 9> kAllContentViewTabs{
    ContentViewTab::main,    ContentViewTab::settings,      ContentViewTab::floatingrecord,
    ContentViewTab::files,   ContentViewTab::substitutions, ContentViewTab::ai,
    ContentViewTab::history, ContentViewTab::about,         ContentViewTab::sendreport};

inline QString rawValue(ContentViewTab tab)
{
    switch (tab) {
    case ContentViewTab::main:
        return QStringLiteral("Main");
    case ContentViewTab::settings:
        return QStringLiteral("Settings");
    case ContentViewTab::floatingrecord:
        return QStringLiteral("FloatingButton");
    case ContentViewTab::files:
        return QStringLiteral("Files");
    case ContentViewTab::substitutions:
        return QStringLiteral("Substitutions");
    case ContentViewTab::ai:
        return QStringLiteral("AI");
    case ContentViewTab::history:
        return QStringLiteral("History");
    case ContentViewTab::about:
        return QStringLiteral("About");
    case ContentViewTab::sendreport:
        return QStringLiteral("/");
    }
    // Reached only for a value outside the enumerators, such as a cast integer; it reads as the
    // main tab.
    return QStringLiteral("Main");
}

// Exactly the nine raw values; anything else is no tab.
inline std::optional<ContentViewTab> contentViewTabFromRawValue(const QString &raw)
{
    // QString equality is case-sensitive, so "Files" gives files and "files" gives none.
    for (const ContentViewTab tab : kAllContentViewTabs) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}
