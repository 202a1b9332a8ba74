/* Slow media for the installer's X tests (LD_PRELOAD): below $KV_SLOW_DIR, opening a file waits
 * $KV_SLOW_OPEN_MS milliseconds (the drive finds it) and every read() $KV_SLOW_MS (it turns). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* An unset variable gives the fallback; text that is no number counts as 0 through atol, so there
   is no wait. */
static void pause_ms(const char* var, long fallback) {
    const char* ms = getenv(var);
    long wait = ms ? atol(ms) : fallback;
    /* Split because nanosleep refuses a nanosecond part of a full second or more: 1500 ms becomes
       1 s and 500000000 ns. */
    struct timespec t = {wait / 1000, (wait % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

/* Compares leading bytes only, without resolving anything, so a relative path does not match an
   absolute directory. An unset or empty directory matches nothing. */
static int below(const char* path) {
    const char* dir = getenv("KV_SLOW_DIR");
    return dir && *dir && path && strncmp(path, dir, strlen(dir)) == 0;
}

ssize_t read(int fd, void* buf, size_t count) {
    static ssize_t (*real)(int, void*, size_t);
    /* RTLD_NEXT looks past this library; a plain call to read here would come back to this
       function. */
    if (!real) real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (fd > 2 && getenv("KV_SLOW_DIR")) {
        char proc[64], path[4096];
        snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        /* readlink adds no terminator, hence the byte kept free for it. If it fails, the read goes
           ahead without a wait. */
        ssize_t n = readlink(proc, path, sizeof path - 1);
        if (n > 0) {
            path[n] = 0;
            if (below(path)) pause_ms("KV_SLOW_MS", 40);
        }
    }
    return real(fd, buf, count);
}

/* The real function is declared without parameters so that one body serves both argument lists.
   The mode is fetched only when the flags say the caller passed one. */
#define OPENER(name, ...)                                                                     \
    int name(__VA_ARGS__, int flags, ...) {                                                   \
        static int (*real)();                                                                 \
        if (!real) real = (int (*)())dlsym(RTLD_NEXT, #name);                                 \
        mode_t mode = 0;                                                                      \
        if (flags & (O_CREAT | O_TMPFILE)) {                                                  \
            va_list ap;                                                                       \
            va_start(ap, flags);                                                              \
            mode = va_arg(ap, mode_t);                                                        \
            va_end(ap);                                                                       \
        }                                                                                     \
        if (below(path) && !(flags & O_DIRECTORY)) pause_ms("KV_SLOW_OPEN_MS", 0);            \
        return OPEN_CALL;                                                                     \
    }

/* Expanded where OPENER is used, so it must be redefined before the openat pair, which also passes
   dirfd. */
#define OPEN_CALL real(path, flags, mode)
OPENER(open, const char* path)
OPENER(open64, const char* path)
#undef OPEN_CALL
#define OPEN_CALL real(dirfd, path, flags, mode)
OPENER(openat, int dirfd, const char* path)
OPENER(openat64, int dirfd, const char* path)
