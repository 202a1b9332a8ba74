// Small reads and writes of a transform through 64 KiB of buffer each way: the same bytes reach the
// file, with a system call per 64 KiB. Writes go out in whole buffers whose ends fall on 64 KiB
// boundaries of the file (the first one short by where the stream started), so that the file system
// fills whole pages instead of zeroing and revisiting a partly written one. A read or a write of at
// least a buffer's worth, when nothing is buffered, goes straight between the file and the caller's
// bytes, without a copy.
#pragma once
#include "win/kernel.h"
#include <cstring>

// What a transform's streams do besides moving bytes when it reads a member out of an archive or
// writes one into it: the input ends where the member does, and the CRC of the member's stored bytes
// (and their count) is taken on the way, so that no work file holds them in between.
// The CRC is the member format's; the caller names its update.
typedef WORD (*CrcUpdate)(WORD crc, const void* data, UINT n);
struct MemberFrame {
    DWORD in_limit = 0xFFFFFFFFu; // bytes the input holds for this member
    CrcUpdate crc_update = nullptr;
    WORD* in_crc = nullptr;     // updated with every byte read
    DWORD* in_count = nullptr;  // counts the bytes read
    WORD* out_crc = nullptr;    // updated with every byte written
    DWORD* out_count = nullptr; // counts the bytes written
    BYTE* out_head = nullptr;   // receives the first four bytes written (as many as there are)
    // A member the caller has read already (at most a buffer's worth): the input is these bytes and
    // nothing of the file; in_crc and in_count are the caller's to take.
    const BYTE* in_data = nullptr;
    UINT in_size = 0;
};

struct BlockStream {
    HFILE file;
    alignas(64) BYTE data[65536];
    UINT used = 0, at = 0;
    UINT room = sizeof data; // of the buffer being written
    bool failed = false;
    DWORD left = 0xFFFFFFFFu; // bytes the stream may still read
    CrcUpdate crc_update = nullptr;
    WORD* crc = nullptr;
    DWORD* count = nullptr; // of the bytes read or written
    BYTE* head = nullptr;   // the first four bytes written
    DWORD written = 0;
};

inline void stream_open(BlockStream& s, HFILE f) {
    s.file = f;
    s.used = s.at = 0;
    s.room = sizeof s.data;
    s.failed = false;
    s.left = 0xFFFFFFFFu;
    s.crc_update = nullptr;
    s.crc = nullptr;
    s.count = nullptr;
    s.head = nullptr;
    s.written = 0;
}

inline void stream_open_in(BlockStream& s, HFILE f, const MemberFrame& frame) {
    stream_open(s, f);
    if (frame.in_data) {
        s.used = frame.in_size < sizeof s.data ? frame.in_size : (UINT)sizeof s.data;
        std::memcpy(s.data, frame.in_data, s.used);
        s.left = 0;
        return;
    }
    s.left = frame.in_limit;
    s.crc_update = frame.crc_update;
    s.crc = frame.crc_update ? frame.in_crc : nullptr;
    s.count = frame.in_count;
}

inline void stream_open_out(BlockStream& s, HFILE f, const MemberFrame& frame) {
    stream_open(s, f);
    s.crc_update = frame.crc_update;
    s.crc = frame.crc_update ? frame.out_crc : nullptr;
    s.count = frame.out_count;
    s.head = frame.out_head;
    const LONG at = _llseek(f, 0, SEEK_CUR);
    if (at > 0) s.room = (UINT)sizeof s.data - (UINT)(at % (LONG)sizeof s.data);
}

// One read of the file, at most want bytes and no further than the stream may read.
inline UINT stream_fill(BlockStream& s, BYTE* dst, UINT want) {
    if (s.left < want) want = (UINT)s.left;
    if (want == 0) return 0;
    UINT r = _lread(s.file, dst, want);
    if (r == (UINT)HFILE_ERROR) {
        s.failed = true;
        return r;
    }
    s.left -= r;
    if (s.crc) *s.crc = s.crc_update(*s.crc, dst, r);
    if (s.count) *s.count += r;
    return r;
}

inline UINT stream_read(BlockStream& s, BYTE* dst, UINT want) {
    UINT got = 0;
    while (got < want) {
        if (s.at == s.used) {
            UINT r;
            if (want - got >= sizeof s.data) { // a whole buffer's worth: straight into dst
                r = stream_fill(s, dst + got, want - got);
                if (r == (UINT)HFILE_ERROR) return got ? got : r;
                if (r == 0) break;
                got += r;
                continue;
            }
            r = stream_fill(s, s.data, sizeof s.data);
            if (r == (UINT)HFILE_ERROR) return got ? got : r;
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

// Writes n bytes as they are: 0 on failure.
inline bool stream_put(BlockStream& s, const BYTE* src, UINT n) {
    if (n == 0) return true;
    if (s.failed || _lwrite(s.file, src, n) != n) {
        s.failed = true;
        return false;
    }
    if (s.crc) *s.crc = s.crc_update(*s.crc, src, n);
    if (s.count) *s.count += n;
    for (UINT i = 0; s.head && i < n && s.written + i < 4; i++)
        s.head[s.written + i] = src[i];
    s.written += n;
    s.room = sizeof s.data;
    return true;
}

inline bool stream_flush(BlockStream& s) {
    const UINT n = s.used;
    s.used = 0;
    if (n && !s.failed) stream_put(s, s.data, n);
    return !s.failed;
}

inline bool stream_write(BlockStream& s, const BYTE* src, UINT n) {
    while (n > 0) {
        if (s.failed) return false;
        if (s.used == 0 && n >= s.room) { // whole buffers' worth: straight from src
            const UINT k = s.room + (n - s.room) / (UINT)sizeof s.data * (UINT)sizeof s.data;
            if (!stream_put(s, src, k)) return false;
            src += k;
            n -= k;
            continue;
        }
        UINT room = s.room - s.used;
        UINT k = n < room ? n : room;
        std::memcpy(s.data + s.used, src, k);
        s.used += k;
        src += k;
        n -= k;
        if (s.used == s.room && !stream_flush(s)) return false;
    }
    return true;
}
