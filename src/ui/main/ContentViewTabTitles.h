#pragma once

#include "core/system/ContentViewTab.h"

#include <QString>

// How the main window shows its tabs: the sidebar title, the pane's identity, the sidebar width.
namespace ContentViewTabTitles {

// The emoji, a blank and the localized raw value ("🏠 Main"); the floating button's tab says "Air Button".
QString title(ContentViewTab tab);

// The pane's identity ("main-tab", "floating-record-settings-tab", …, "sendreport-tab").
QString paneIdentity(ContentViewTab tab);

// "🐞 " and the localized "Report Problem".
QString reportProblemTitle();

// The widest of the nine titles and the report button's title in the headline font, plus 48,
// at most 300. Measured once per process.
int sidebarWidth();

// The same measure for any texts (tests).
int sidebarWidthFor(const QStringList &titles);

// The eight tabs the sidebar lists (all but the send-report tab), in order.
QList<ContentViewTab> sidebarTabs();

} // namespace ContentViewTabTitles
