// File systems mounted for the length of a scope (root only), for tests that need a small, full,
// read-only, copy-on-write or real block-device file system below a drive: unmounted, and a loop device
// detached, on every way out of the scope (a failed assertion included). Each says through mounted()
// whether the mount took; a test skips when it did not.
#pragma once
#include <cerrno>
#include <fcntl.h>
#include <linux/loop.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

// One mount(2) of source on the existing folder dir.
class ScopedMount {
  public:
    ScopedMount(const std::string& source, const std::string& dir, const std::string& fstype,
                const std::string& options)
        : source_(source), dir_(dir), fstype_(fstype), options_(options) {
        mount();
    }
    virtual ~ScopedMount() { detach(); }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& dir() const { return dir_; }
    // Mounts again after unmount().
    bool mount() {
        if (!mounted_)
            mounted_ = ::mount(source_.c_str(), dir_.c_str(), fstype_.c_str(), 0, options_.c_str()) == 0;
        return mounted_;
    }
    // Unmounts now, writing everything out (not lazily): what lies below is then up to date.
    bool unmount() {
        if (mounted_ && umount2(dir_.c_str(), 0) == 0) mounted_ = false;
        return !mounted_;
    }
    // The same file system read-only from now on.
    bool remount_read_only() {
        return mounted_ && ::mount(source_.c_str(), dir_.c_str(), fstype_.c_str(), MS_REMOUNT | MS_RDONLY,
                                   options_.c_str()) == 0;
    }

  protected:
    ScopedMount() = default;
    // Unmounts lazily: gone from the tree now, even while something still holds a file open on it.
    void detach() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
    void set(const std::string& source, const std::string& dir, const std::string& fstype,
             const std::string& options) {
        source_ = source;
        dir_ = dir;
        fstype_ = fstype;
        options_ = options;
    }

  private:
    std::string source_, dir_, fstype_, options_;
    bool mounted_ = false;
};

// A small tmpfs of the given size ("256k") on dir.
class TmpfsMount : public ScopedMount {
  public:
    TmpfsMount(const std::string& dir, const std::string& size) : ScopedMount("tmpfs", dir, "tmpfs", "size=" + size) {}
};

// An overlay of the folders lower and upper (work: its empty work folder) on dir: a file system that
// writes a changed file anew instead of in place.
class OverlayMount : public ScopedMount {
  public:
    OverlayMount(const std::string& lower, const std::string& upper, const std::string& work, const std::string& dir)
        : ScopedMount("overlay", dir, "overlay", "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work) {}
};

// The file system in the image file on dir, through a loop device of its own; the device is detached
// when the mount goes.
class LoopMount : public ScopedMount {
  public:
    LoopMount(const std::string& image, const std::string& dir, const std::string& fstype = "ext4") {
        if (attach(image)) {
            set(device_, dir, fstype, "");
            mount();
        }
    }
    ~LoopMount() override {
        detach();
        if (device_fd_ >= 0) {
            ioctl(device_fd_, LOOP_CLR_FD, 0); // when still busy, autoclear detaches it at the last close
            close(device_fd_);
        }
    }
    const std::string& device() const { return device_; }

  private:
    bool attach(const std::string& image) {
        int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) return false;
        int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
        for (int tries = 0; backing >= 0 && tries < 8 && device_fd_ < 0; tries++) {
            int n = ioctl(control, LOOP_CTL_GET_FREE);
            if (n < 0) break;
            std::string dev = "/dev/loop" + std::to_string(n);
            int fd = open(dev.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) break;
            loop_config cfg{};
            cfg.fd = (unsigned)backing;
            cfg.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (ioctl(fd, LOOP_CONFIGURE, &cfg) == 0) {
                device_fd_ = fd;
                device_ = dev;
            } else {
                int err = errno;
                close(fd);
                if (err != EBUSY) break; // taken by another process in between: ask for the next free one
            }
        }
        if (backing >= 0) close(backing);
        close(control);
        return device_fd_ >= 0;
    }
    std::string device_;
    int device_fd_ = -1;
};
