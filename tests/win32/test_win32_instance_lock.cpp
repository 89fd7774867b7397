// The single-instance lock on Windows: a named mutex that one copy makes and holds, so that a
// second copy is told at once, and that goes with the copy that held it.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/win32/win32_windows.h"

namespace vt {
namespace {

TEST(Win32InstanceLock, OneCopyHoldsItUntilItEnds) {
    const char* name = "vt-test-instance-lock";
    {
        Win32Windows first;
        EXPECT_EQ(first.ClaimSingleInstance(name), TRUE);
        EXPECT_EQ(first.ClaimSingleInstance(name), TRUE);  // asking again changes nothing
        HANDLE seen = ::OpenMutexA(SYNCHRONIZE, FALSE, name);
        EXPECT_NE(seen, nullptr) << "the lock is not held";
        if (seen) ::CloseHandle(seen);
        Win32Windows second;  // as another copy would: the name exists already
        EXPECT_EQ(second.ClaimSingleInstance(name), FALSE);
    }
    Win32Windows later;  // the holder has gone: the next copy may run
    EXPECT_EQ(later.ClaimSingleInstance(name), TRUE);
}

}  // namespace
}  // namespace vt
