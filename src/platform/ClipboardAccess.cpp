/*
 * ClipboardAccess::create() always returns the Qt-based implementation.
 */
#include "platform/ClipboardAccess.h"

#include "platform/QtClipboardAccess.h"

std::unique_ptr<ClipboardAccess> ClipboardAccess::create()
{
    return std::make_unique<QtClipboardAccess>();
}
