#pragma once

#include <gtest/gtest.h>

namespace TestEnvironment {

// True where the whole desktop session must be there (X server, window manager, session bus, sound
// server and the tools the tests drive): scripts/test.sh sets ORDELLA_REQUIRE_SESSION=1 under CI.
bool sessionRequired();

} // namespace TestEnvironment

// For a test that needs a part of the desktop session: on a developer's machine without it the test
// is skipped; where the session is required (CI) it fails, so a broken session cannot pass as skipped.
// Returns from the calling test function like GTEST_SKIP().
#define ORDELLA_SKIP_WITHOUT_SESSION(why)                                                                              \
    do {                                                                                                               \
        if (TestEnvironment::sessionRequired()) {                                                                      \
            GTEST_FAIL() << "the desktop session is required (ORDELLA_REQUIRE_SESSION=1): " << why;                    \
        } else {                                                                                                       \
            GTEST_SKIP() << why;                                                                                       \
        }                                                                                                              \
    } while (false)
