#pragma once

// xcb's XKB header names a struct member "explicit", a C++ keyword; rename it while including.
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit
