#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Owners for the malloc'ed replies, errors and events that xcb hands out.
struct XcbFree {
    void operator()(void *p) const { std::free(p); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

using XcbError = std::unique_ptr<xcb_generic_error_t, XcbFree>;
using XcbEvent = std::unique_ptr<xcb_generic_event_t, XcbFree>;
