#pragma once

#include "ui/main/UserTutorialItem.h"

class AppDelegate;
class ContentView;
class QWidget;

// The History and About panes and the tutorial window's content, wired to the application's
// services.
namespace MainWindowPanes {

void installHistoryAndAbout(ContentView &content, AppDelegate &delegate);
// None when the usability warnings are not there to follow.
QWidget *makeTutorialView(UserTutorialItem item, AppDelegate &delegate);

} // namespace MainWindowPanes
