#pragma once
// The one rule for a test case that cannot run here (a program, a file
// system, a privilege or a kernel feature it needs is missing): it is
// skipped with its reason, except where CI=true. A machine set up by the
// install scripts, as CI's is, offers everything the cases need, so there a
// skip would only hide a dependency the scripts no longer install: the case
// fails instead, with the same reason. Cases that cannot exist on a platform
// are left out of its build, never skipped. The Python tests follow the same
// rule in tests/program/entry.py.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace qv_test {

inline bool everyCaseMustRun() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace qv_test

// Used as GoogleTest's GTEST_SKIP(), which the build refuses in test
// sources: QV_SKIP() << "no tmpfs at /dev/shm";
#define QV_SKIP()                                                                                         \
    return GTEST_MESSAGE_(::qv_test::everyCaseMustRun() ? "Skipped where CI=true, which runs every case:" \
                                                        : "",                                             \
                          ::qv_test::everyCaseMustRun() ? ::testing::TestPartResult::kFatalFailure        \
                                                        : ::testing::TestPartResult::kSkip)
