/*
 * Gives each tab its sidebar title (a symbol, a space and the translated name) and the object name
 * its pane carries. It also works out the sidebar width once, from every tab title and the report
 * title set in the headline font. sidebarTabs lists the tabs in kAllContentViewTabs order without
 * the problem report, which has its own title function.
 */
#include "ui/main/ContentViewTabTitles.h"

#include "core/AppConstants.h"
#include "core/Localization.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {
// Added to the widest title's width; the result is then capped at kMaxSidebarWidth.
constexpr int kSidebarPadding = 48;
constexpr int kMaxSidebarWidth = 300;

QString emojiOf(ContentViewTab tab)
{
    switch (tab) {
    case ContentViewTab::main:
        return QStringLiteral(u"\U0001F3E0");
    case ContentViewTab::settings:
        return QStringLiteral(u"\u2699\uFE0F");
    case ContentViewTab::floatingrecord:
        return QStringLiteral(u"\u23FA\uFE0F");
    case ContentViewTab::files:
        return QStringLiteral(u"\U0001F4C1");
    case ContentViewTab::substitutions:
        return QStringLiteral(u"\U0001F501");
    case ContentViewTab::ai:
        return QStringLiteral(u"\U0001F916");
    case ContentViewTab::history:
        return QStringLiteral(u"\U0001F552");
    case ContentViewTab::about:
        return QStringLiteral(u"\u2139\uFE0F");
    case ContentViewTab::sendreport:
        return QStringLiteral("/");
    }
    // Reached only for a value outside the listed cases.
    return QString();
}

// The headline text style: the system font, a little larger.
QFont headlineFont()
{
    QFont font = QApplication::font();
    // pointSizeF is -1 for a font sized in pixels, so a fixed 11 points is used then.
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 1.1 : 11.0);
    font.setWeight(QFont::Normal);
    return font;
}
} // namespace

namespace ContentViewTabTitles {

QString title(ContentViewTab tab)
{
    // This tab's name comes from AppConstants instead of the translation table.
    if (tab == ContentViewTab::floatingrecord)
        return emojiOf(tab) + u' ' + AppConstants::localizedAirButton();
    // The tab's raw value is the lookup key in the "Localizable" context; the byte array is held
    // in a local so that constData stays valid during the call.
    const QByteArray key = rawValue(tab).toUtf8();
    return emojiOf(tab) + u' ' + QCoreApplication::translate("Localizable", key.constData());
}

QString paneIdentity(ContentViewTab tab)
{
    switch (tab) {
    case ContentViewTab::main:
        return QStringLiteral("main-tab");
    case ContentViewTab::settings:
        return QStringLiteral("settings-tab");
    case ContentViewTab::floatingrecord:
        return QStringLiteral("floating-record-settings-tab");
    case ContentViewTab::files:
        return QStringLiteral("files-tab");
    case ContentViewTab::substitutions:
        return QStringLiteral("substitutions-tab");
    case ContentViewTab::ai:
        return QStringLiteral("ai-tab");
    case ContentViewTab::history:
        return QStringLiteral("history-tab");
    case ContentViewTab::about:
        return QStringLiteral("about-tab");
    case ContentViewTab::sendreport:
        return QStringLiteral("sendreport-tab");
    }
    return QString();
}

QString reportProblemTitle()
{
    return QStringLiteral(u"\U0001F41E ") + localized("Report Problem");
}

int sidebarWidthFor(const QStringList &titles)
{
    const QFontMetricsF metrics(headlineFont());
    qreal widest = 0;
    for (const QString &text : titles)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // The width is rounded up before the padding is added, then capped. For example, a widest
    // title of 180.3 gives 181 + 48 = 229, and 260 gives 308, which is capped to 300.
    return std::min(int(std::ceil(widest)) + kSidebarPadding, kMaxSidebarWidth);
}

int sidebarWidth()
{
    // The static local is computed once, on the first call, so later font or language changes do
    // not alter the width.
    static const int width = [] {
        QStringList titles;
        for (const ContentViewTab tab : kAllContentViewTabs)
            titles.append(title(tab));
        // The report title is measured too, so that the sidebar is also wide enough for it.
        titles.append(reportProblemTitle());
        return sidebarWidthFor(titles);
    }();
    return width;
}

QList<ContentViewTab> sidebarTabs()
{
    QList<ContentViewTab> tabs;
    for (const ContentViewTab tab : kAllContentViewTabs) {
        // The problem report is left out, so ContentView builds no permanent page for it.
        if (tab != ContentViewTab::sendreport)
            tabs.append(tab);
    }
    return tabs;
}

} // namespace ContentViewTabTitles
