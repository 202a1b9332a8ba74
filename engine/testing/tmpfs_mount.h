// A small tmpfs mounted for the length of a scope (root only), unmounted on every way out of it.
#pragma once
#include <string>
#include <sys/mount.h>

class TmpfsMount {
  public:
    // Mounts a tmpfs of the given size ("256k") on the existing folder dir; mounted() says whether it
    // took.
    TmpfsMount(const std::string& dir, const std::string& size)
        : dir_(dir), mounted_(mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0) {}
    ~TmpfsMount() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::string dir_;
    bool mounted_;
};
