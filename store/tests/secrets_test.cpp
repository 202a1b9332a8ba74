// The program-wide secrets: no core dump, key buffers and defaults locked in memory, cleared at the end.
#include "store/secrets.h"
#include "engine/key_buffers.h"
#include "store/passwords_store.h"
#include "engine/program_records.h"

#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// AddressSanitizer turns mlock into a call that locks nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMlockReal = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMlockReal = false;
#else
constexpr bool kMlockReal = true;
#endif
#else
constexpr bool kMlockReal = true;
#endif

long locked_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// In a child, so that the test process keeps its own settings.
TEST(Secrets, ProcessIsNotDumpableAndKeysAreLockedThenCleared) {
    pid_t pid = fork();
    if (pid == 0) {
        int failures = 0;
        bool locked = protect_program_secrets();
        if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) failures |= 1;
        struct rlimit core;
        if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0) failures |= 2;
        struct rlimit memlock;
        getrlimit(RLIMIT_MEMLOCK, &memlock);
        // Locked where the limit allows it (a page or two; every CI runner allows that much).
        if (memlock.rlim_cur >= 8192 && (!locked || (kMlockReal && locked_kib() <= 0))) failures |= 4;
        std::strcpy(g_keys.des3, "a secret of 24 character");
        std::strcpy(g_defaults.stored.des2, "stored default");
        clear_program_secrets();
        for (char ch : g_keys.des3)
            if (ch) failures |= 8;
        for (char ch : g_defaults.stored.des2)
            if (ch) failures |= 16;
        _exit(failures);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << "failure bits " << WEXITSTATUS(st);
}

} // namespace
