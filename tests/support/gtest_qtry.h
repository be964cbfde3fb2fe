#pragma once

// QTest's QTRY_ macros report a check that timed out to QTest's own log, which a GoogleTest
// program never reads: the test would stop at the check and still pass. These wait the same
// way and report through GoogleTest. Every Qt test program includes this file first (see
// zal_add_qt_test), so a later #include <QTest> changes nothing.

#include <QTest>

#include <gtest/gtest.h>

namespace zal::test {
// How long a test waits for something that must happen. Generous: a check returns as soon as
// it holds, and a 2-core CI machine running a sanitizer build is several times slower than a
// desk. Only a check of how soon something happens states its own, tighter, bound.
inline constexpr int WAIT_MS = 20000;
} // namespace zal::test

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_VERIFY2

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                    \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return static_cast<bool>(expr); }, timeout))               \
        << "still false after " << (timeout) << " ms: " #expr
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, ::zal::test::WAIT_MS)

#define QTRY_VERIFY2_WITH_TIMEOUT(expr, message, timeout)                                          \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return static_cast<bool>(expr); }, timeout))               \
        << "still false after " << (timeout) << " ms: " #expr ": " << (message)
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, ::zal::test::WAIT_MS)

#define QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout)                                         \
    do {                                                                                           \
        static_cast<void>(QTest::qWaitFor([&]() { return (expr) == (expected); }, timeout));       \
        ASSERT_EQ(expr, expected) << "after " << (timeout) << " ms";                               \
    } while (false)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, ::zal::test::WAIT_MS)
