#!/usr/bin/env bash
# The tests run under GoogleTest. A QtTest check macro (QCOMPARE, QVERIFY, QTRY_*, QFAIL, QSKIP) only returns
# from the test body when it fails, so GoogleTest reports the test as passed. Wait with
# ASSERT_TRUE(QTest::qWaitFor(...)) and check with ASSERT_/EXPECT_ instead.
set -euo pipefail
dir="${1:-$(dirname "$0")}"
pattern='(^|[^A-Za-z0-9_])Q(TRY_[A-Z_]+|COMPARE[A-Z_]*|VERIFY[A-Z0-9_]*|FAIL|SKIP|EXPECT_FAIL)[[:space:]]*\('
if grep -rnE --include='*.cpp' --include='*.h' "$pattern" "$dir"; then
    echo "QtTest check macros fail silently under GoogleTest; use ASSERT_TRUE(QTest::qWaitFor(...)) / EXPECT_*." >&2
    exit 1
fi
