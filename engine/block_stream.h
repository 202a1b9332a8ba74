// Small reads and writes of a transform through 64 KiB of buffer each way: the same bytes reach the
// file, with a system call per 64 KiB. Writes go out in whole buffers, so that every write but the last
// starts and ends on a 64 KiB boundary of a file written from its start, and the file system fills whole
// pages instead of zeroing and revisiting a partly written one.
#pragma once
#include "win/kernel.h"
#include <cstring>

struct BlockStream {
    HFILE file;
    BYTE data[65536];
    UINT used = 0, at = 0;
    bool failed = false;
};

inline void stream_open(BlockStream& s, HFILE f) {
    s.file = f;
    s.used = s.at = 0;
    s.failed = false;
}

inline UINT stream_read(BlockStream& s, BYTE* dst, UINT want) {
    UINT got = 0;
    while (got < want) {
        if (s.at == s.used) {
            UINT r = _lread(s.file, s.data, sizeof s.data);
            if (r == (UINT)HFILE_ERROR) {
                s.failed = true;
                return got ? got : (UINT)HFILE_ERROR;
            }
            if (r == 0) break;
            s.used = r;
            s.at = 0;
        }
        UINT n = s.used - s.at < want - got ? s.used - s.at : want - got;
        std::memcpy(dst + got, s.data + s.at, n);
        s.at += n;
        got += n;
    }
    return got;
}

inline bool stream_flush(BlockStream& s) {
    if (s.used && !s.failed && _lwrite(s.file, s.data, s.used) != s.used) s.failed = true;
    s.used = 0;
    return !s.failed;
}

inline bool stream_write(BlockStream& s, const BYTE* src, UINT n) {
    while (n > 0) {
        if (s.failed) return false;
        UINT room = (UINT)sizeof s.data - s.used;
        UINT k = n < room ? n : room;
        std::memcpy(s.data + s.used, src, k);
        s.used += k;
        src += k;
        n -= k;
        if (s.used == sizeof s.data && !stream_flush(s)) return false;
    }
    return true;
}
