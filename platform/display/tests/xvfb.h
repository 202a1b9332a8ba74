// A private X server for tests that need a real display: Xvfb on a free display number.
#pragma once
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

struct PrivateXServer {
    pid_t pid = -1;
    std::string display; // ":N", empty when no server could be started

    PrivateXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives a test that was killed
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return;
        }
        char buf[32] = {};
        ssize_t n = 0, got;
        while (n < ssize_t(sizeof buf) - 1 && (got = read(fds[0], buf + n, sizeof buf - 1 - n)) > 0) {
            n += got;
            if (buf[n - 1] == '\n') break;
        }
        close(fds[0]);
        if (n > 0 && buf[0] >= '0' && buf[0] <= '9')
            display = ":" + std::string(buf, std::size_t(buf[n - 1] == '\n' ? n - 1 : n));
    }
    ~PrivateXServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int st;
            waitpid(pid, &st, 0);
        }
    }
    // Runs a shell command against this display; its exit status.
    int run(const std::string& cmd) const {
        std::string full = "DISPLAY=" + display + " " + cmd;
        return std::system(full.c_str());
    }
};
