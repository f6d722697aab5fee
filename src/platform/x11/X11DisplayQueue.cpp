#include "platform/DisplayQueue.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

void DisplayQueue::flush()
{
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        xcb_flush(x11->connection());
}
