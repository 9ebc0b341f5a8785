// The owners of handles (Owners.h): each frees its handle once, a moved-from owner frees nothing,
// and Close() reads the free call's result whether the call returns BOOL, a handle or nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <objbase.h>

#include <utility>

#include "CHandleObject.h"
#include "Owners.h"

namespace {

bool IsOpenHandle(HANDLE h) {
    DWORD dwFlags = 0;
    return GetHandleInformation(h, &dwFlags) != FALSE;
}

TEST(Owners, KernelHandleIsClosedOnceByItsLastOwner) {
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);
    {
        CScopedHandle first(hEvent);
        CScopedHandle second(std::move(first));
        EXPECT_FALSE(first.IsValid());
        EXPECT_TRUE(IsOpenHandle(hEvent)) << "the move closed nothing";
    }
    EXPECT_FALSE(IsOpenHandle(hEvent));
    EXPECT_FALSE(CScopedHandle(INVALID_HANDLE_VALUE).IsValid());
}

TEST(Owners, CloseTellsWhetherTheFreeCallSucceeded) {
    CScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event.IsValid());
    EXPECT_TRUE(event.Close()) << "BOOL result";
    EXPECT_TRUE(event.Close()) << "nothing held";

    CGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, 16));
    ASSERT_TRUE(block.IsValid());
    EXPECT_TRUE(block.Close()) << "GlobalFree gives null on success";
    CLocalMemory<HLOCAL> local(LocalAlloc(LMEM_FIXED, 16));
    ASSERT_TRUE(local.IsValid());
    EXPECT_TRUE(local.Close()) << "LocalFree gives null on success";
    CCoTaskMemory<void*> task(CoTaskMemAlloc(16));
    ASSERT_TRUE(task.IsValid());
    EXPECT_TRUE(task.Close()) << "CoTaskMemFree returns nothing";

    // A handle that the free call refuses (far beyond any handle the process holds): the owner
    // gives it up and says so.
    CScopedHandle unknown(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x3FFFFFF0)));
    EXPECT_FALSE(unknown.Close());
    EXPECT_FALSE(unknown.IsValid());
}

TEST(Owners, HandleObjectClosesItsHandle) {
    HANDLE hMutex = nullptr;
    {
        CMutexObject mutex;
        hMutex = mutex.GetHandle();
        ASSERT_TRUE(IsOpenHandle(hMutex));
        CMutexLock lock(mutex);
    }
    EXPECT_FALSE(IsOpenHandle(hMutex));
}

}  // namespace
