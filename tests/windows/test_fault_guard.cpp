// The guard around a check that reads a mapped view: a device error inside the
// view (EXCEPTION_IN_PAGE_ERROR) becomes Faulted, and every other exception
// goes on to the handlers behind it. The check raises the exception itself, as
// the system would for a page the device failed to deliver: wine reports a
// page of a mapped file that it cannot read (one cut off from under the view)
// as an access violation, so no real in-page error can be had under it. A handler installed last in line by the fixture
// stands for whatever would otherwise see the exception.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "file_map.h"
#include "temp_dir.h"

namespace {

// Status of a device that went away, as the system reports it with the fault.
constexpr ULONG_PTR kDeviceGone = 0xC000009D;  // STATUS_DEVICE_NOT_CONNECTED

// The view lies inside a larger block, so that the addresses on either side
// of it are ordinary addresses too.
unsigned char gMemory[3 * 4096];
unsigned char* const gView = gMemory + 4096;
constexpr size_t kViewLength = 4096;

struct Raise {
    DWORD code;
    const unsigned char* address;
};

// Raised continuable: when a handler behind the guard takes the exception,
// RaiseException returns and the check ends with this result.
constexpr int kResumedResult = 42;

void raiseAt(const Raise& raise) {
    const ULONG_PTR information[3] = {0, reinterpret_cast<ULONG_PTR>(raise.address), kDeviceGone};
    ::RaiseException(raise.code, 0, 3, information);
}

int raisingCheck(void* context) {
    raiseAt(*static_cast<const Raise*>(context));
    return kResumedResult;
}

// Counts the exceptions of the kinds the tests raise that get past the guard,
// and resumes after them.
volatile LONG gSeenBehind = 0;

LONG CALLBACK catchBehind(EXCEPTION_POINTERS* pointers) {
    const DWORD code = pointers->ExceptionRecord->ExceptionCode;
    if (code != EXCEPTION_IN_PAGE_ERROR && code != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
    ::InterlockedIncrement(&gSeenBehind);
    return EXCEPTION_CONTINUE_EXECUTION;
}

class FaultGuard : public ::testing::Test {
protected:
    void SetUp() override {
        gSeenBehind = 0;
        behind_ = ::AddVectoredExceptionHandler(0, catchBehind);
        ASSERT_NE(behind_, nullptr);
    }
    void TearDown() override {
        if (behind_ != nullptr) ::RemoveVectoredExceptionHandler(behind_);
    }

    void* behind_ = nullptr;
};

struct RaiseCase {
    const char* name;
    DWORD code;
    ptrdiff_t offset;  // from the view's first byte
    bool swallowed;
};

const RaiseCase kRaiseCases[] = {
    {"in-page error at the first byte", EXCEPTION_IN_PAGE_ERROR, 0, true},
    {"in-page error in the middle", EXCEPTION_IN_PAGE_ERROR, 1000, true},
    {"in-page error at the last byte", EXCEPTION_IN_PAGE_ERROR, kViewLength - 1, true},
    {"in-page error one past the end", EXCEPTION_IN_PAGE_ERROR, kViewLength, false},
    {"in-page error just before the view", EXCEPTION_IN_PAGE_ERROR, -1, false},
    {"access violation inside the view", EXCEPTION_ACCESS_VIOLATION, 1000, false},
};

TEST_F(FaultGuard, OnlyADeviceErrorInsideTheViewIsTurnedIntoFaulted) {
    for (const RaiseCase& c : kRaiseCases) {
        SCOPED_TRACE(c.name);
        gSeenBehind = 0;
        Raise raise{c.code, gView + c.offset};
        int result = -1;
        const platform::GuardOutcome outcome = platform::runGuarded(gView, kViewLength, raisingCheck, &raise, &result);
        if (c.swallowed) {
            EXPECT_EQ(outcome, platform::GuardOutcome::Faulted);
            EXPECT_EQ(gSeenBehind, 0);
        } else {
            EXPECT_EQ(outcome, platform::GuardOutcome::Completed);
            EXPECT_EQ(result, kResumedResult);
            EXPECT_EQ(gSeenBehind, 1);
        }
    }
}

int sumOfView(void* context) {
    const auto* view = static_cast<const platform::ReadOnlyMap*>(context);
    int sum = 0;
    for (size_t i = 0; i < view->length(); ++i) sum += view->data()[i];
    return sum;
}

TEST_F(FaultGuard, ACheckThatReturnsGivesItsResult) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("view.bin");
    std::ofstream(path, std::ios::binary) << "\x01\x02\x03\x04";
    platform::InputFile file;
    ASSERT_TRUE(file.open(path));
    platform::ReadOnlyMap view;
    ASSERT_TRUE(view.map(file, 4));

    int result = -1;
    EXPECT_EQ(platform::runGuarded(view.data(), view.length(), sumOfView, &view, &result),
              platform::GuardOutcome::Completed);
    EXPECT_EQ(result, 10);
    EXPECT_EQ(gSeenBehind, 0);
}

int returnsSeven(void*) { return 7; }

TEST_F(FaultGuard, NothingIsLeftArmedAfterEitherOutcome) {
    Raise inside{EXCEPTION_IN_PAGE_ERROR, gView + 10};
    int result = -1;
    ASSERT_EQ(platform::runGuarded(gView, kViewLength, raisingCheck, &inside, &result),
              platform::GuardOutcome::Faulted);
    // The same fault outside any guarded call reaches the handler behind, and
    // the program goes on after it.
    raiseAt(inside);
    EXPECT_EQ(gSeenBehind, 1);

    // A fault after a completed call, too, and the guard still works afterwards.
    ASSERT_EQ(platform::runGuarded(gView, kViewLength, returnsSeven, nullptr, &result),
              platform::GuardOutcome::Completed);
    EXPECT_EQ(result, 7);
    raiseAt(inside);
    EXPECT_EQ(gSeenBehind, 2);
    EXPECT_EQ(platform::runGuarded(gView, kViewLength, raisingCheck, &inside, &result),
              platform::GuardOutcome::Faulted);
    EXPECT_EQ(gSeenBehind, 2);
}

// A fault on another thread while the guard is armed belongs to that thread:
// sending it to this thread's recovery point would run two threads on one stack.
DWORD WINAPI raiseOnThread(void* context) {
    raiseAt(*static_cast<const Raise*>(context));
    return 0;
}

int checkWithOtherThreadFaulting(void* context) {
    HANDLE thread = ::CreateThread(nullptr, 0, raiseOnThread, context, 0, nullptr);
    if (thread == nullptr) return -2;
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    return kResumedResult;
}

TEST_F(FaultGuard, AFaultOnAnotherThreadIsNotTaken) {
    Raise inside{EXCEPTION_IN_PAGE_ERROR, gView + 10};
    int result = -1;
    EXPECT_EQ(platform::runGuarded(gView, kViewLength, checkWithOtherThreadFaulting, &inside, &result),
              platform::GuardOutcome::Completed);
    EXPECT_EQ(result, kResumedResult);
    EXPECT_EQ(gSeenBehind, 1);
}

}  // namespace
