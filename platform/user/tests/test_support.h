// Shared set-up of the window manager tests: a clean headless session and a small resource set.
#pragma once
#include "display/display.h"
#include "display/headless/headless.h"
#include "win/keys.h"
#include "win/resources.h"
#include "win/scripted_user.h"
#include "win/styles.h"
#include "win/windows.h"
#include <gtest/gtest.h>

namespace kvtest {

inline HINSTANCE test_instance() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x4711));
}

// Registers the tests' resource set (dialog templates and a menu) and binds test_instance() to it.
void register_test_resources();

class UserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kv::display::use_headless();
        kv::user::reset();
        kv::user::init();
        register_test_resources();
    }
    void TearDown() override { kv::user::reset(); }
};

} // namespace kvtest
