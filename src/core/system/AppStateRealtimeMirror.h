#pragma once

#include "core/system/ContentViewTab.h"

#include <mutex>

// A lock-guarded copy of two app-state values for the input path, which must answer without
// waiting for the main thread. The app state writes it after each change of its own values.
class AppStateRealtimeMirror {
public:
    static AppStateRealtimeMirror &shared();

    ContentViewTab selectedContentViewTab() const;
    void setSelectedContentViewTab(ContentViewTab tab);

    bool userIsHoveringContentView() const;
    void setUserIsHoveringContentView(bool hovering);

private:
    mutable std::mutex m_lock;
    ContentViewTab m_selectedContentViewTab = ContentViewTab::main;
    bool m_userIsHoveringContentView = false;
};
