/*
 * Holds the mirrored tab and hover flag behind one mutex. shared() returns a function-local static
 * that is built once, on first call, and each getter and setter holds the lock only for its single
 * read or write.
 */
#include "core/system/AppStateRealtimeMirror.h"

AppStateRealtimeMirror &AppStateRealtimeMirror::shared()
{
    static AppStateRealtimeMirror instance;
    return instance;
}

ContentViewTab AppStateRealtimeMirror::selectedContentViewTab() const
{
    std::lock_guard lock(m_lock);
    return m_selectedContentViewTab;
}

void AppStateRealtimeMirror::setSelectedContentViewTab(ContentViewTab tab)
{
    std::lock_guard lock(m_lock);
    m_selectedContentViewTab = tab;
}

bool AppStateRealtimeMirror::userIsHoveringContentView() const
{
    std::lock_guard lock(m_lock);
    return m_userIsHoveringContentView;
}

void AppStateRealtimeMirror::setUserIsHoveringContentView(bool hovering)
{
    std::lock_guard lock(m_lock);
    m_userIsHoveringContentView = hovering;
}
