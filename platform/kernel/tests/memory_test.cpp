#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, AllocLockUnlockFree) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 61440);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 61440u);
    char* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 61440; ++i)
        ASSERT_EQ(p[i], 0);
    std::memset(p, 'x', 61440);
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 1u);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    EXPECT_FALSE(GlobalUnlock(h)); // now unlocked
    EXPECT_FALSE(GlobalUnlock(h)); // not locked at all
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h);
}

TEST(GlobalMemory, FailureHookForTheCallersFallbacks) {
    kv_global_fail_next(2);
    EXPECT_EQ(GlobalAlloc(GHND, 61440), nullptr);
    EXPECT_EQ(GlobalAlloc(GHND, 30720), nullptr);
    HGLOBAL h = GlobalAlloc(GHND, 15360);
    EXPECT_NE(h, nullptr);
    GlobalFree(h);
    kv_global_fail_next(-1);
    EXPECT_EQ(GlobalAlloc(GHND, 0xFFFFFFFFu), nullptr); // beyond any block
    EXPECT_GT(GetFreeSpace(0), 0u);
    EXPECT_GT(GlobalCompact(0xFFFFFFFFu), 0u);
}

TEST(GlobalMemory, ReAlloc) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
    std::memcpy(GlobalLock(h), "abcdefghij", 10);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 20, GMEM_ZEROINIT), h);
    char* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::string(p, 10), "abcdefghij");
    EXPECT_EQ(p[19], 0);
    // Locked, the block may move only when the caller allows it.
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GlobalSize(h), 20u);
    EXPECT_EQ(GlobalHandle(p), h);
    ASSERT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 1u << 20);
    GlobalUnlock(h);
    GlobalFree(h);
    // A fixed block keeps its address as well.
    h = GlobalAlloc(GMEM_FIXED, 10);
    p = static_cast<char*>(GlobalLock(h));
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
    EXPECT_EQ(GlobalLock(h), p);
    GlobalUnlock(h);
    GlobalFree(h);
}

} // namespace

// DDE carries a block's handle in one 16-bit half of lParam: allocating and freeing many blocks in
// turn must not walk the handles out of that range.
TEST(GlobalMemory, HandlesOfFreedBlocksComeBack) {
    for (int i = 0; i < 10000; i++) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 16);
        ASSERT_NE(h, nullptr);
        ASSERT_LE(reinterpret_cast<std::uintptr_t>(h), 0xFFFFu) << "after " << i << " blocks";
        ASSERT_EQ(GlobalFree(h), nullptr);
    }
}
