// The algorithms, one row each: what the member format, the ciphers, the dialogs, the password store
// and kv3 know about an algorithm. A new algorithm is a new row (and its key buffer, when its key
// length is new).
#pragma once
#include "engine/block_stream.h"
#include "engine/cipher_result.h"
#include "engine/key_buffers.h"
#include "engine/progress.h"
#include "win/types.h"
#include <cstddef>

// Runs the algorithm's cipher from in to out (direction 1 encrypt, 0 decrypt) with its key buffer;
// frame says where the member ends in the input and which CRCs are taken on the way.
typedef CipherResult (*MemberTransform)(HFILE in, HFILE out, char* key, int direction, LONG file_size,
                                        const Progress& progress, const MemberFrame& frame);

struct AlgorithmRow {
    Algorithm algorithm;
    const char* tag;            // method tag of its members, 5 characters
    int key_length;             // characters of its key; the buffer holds one more, the terminator
    std::size_t key_slot;       // its buffer within KeyBuffers (S-Rotor and DES I share the 8-character one)
    MemberTransform transform;
    bool turns_key;             // the cipher turns its key from member to member within a job
    int button;                 // its radio button in every dialog (ALGORITHM_FIRST_BUTTON..LAST)
    const char* stored_default; // the KORVAN30.INI key of its stored default password
    const char* name;           // as the program names it to the user
    const char* option;         // kv3's -m value
};

#define ALGORITHM_COUNT 4
// The radio buttons run 373 DES I, 374 DES II, 375 DES III, 376 S-Rotor: the order in which the
// current algorithm's flags and the method tags resolve.
#define ALGORITHM_FIRST_BUTTON 373
#define ALGORITHM_LAST_BUTTON 376

// By Algorithm.
extern const AlgorithmRow ALGORITHMS[ALGORITHM_COUNT];

inline const AlgorithmRow& algorithm_row(Algorithm a) {
    return ALGORITHMS[(unsigned)a < ALGORITHM_COUNT ? a : ALG_SROTOR];
}
// The algorithm of a radio button, -1 for another control.
int algorithm_of_button(int id);
// The algorithm of an option value (kv3's -m), -1 when none has it.
int algorithm_of_option(const char* option);
// The algorithm of a method tag (5 bytes), -1 for an unknown tag; tried in button order.
int algorithm_of_tag(const BYTE* tag);

// The key buffer of an algorithm.
char* key_of(KeyBuffers& keys, Algorithm a);
const char* key_of(const KeyBuffers& keys, Algorithm a);
// A password enters every algorithm's key buffer: each cleared to zero bytes and given at most its key
// length of the password's characters. The members of one archive may use any of the algorithms.
void fill_every_key(KeyBuffers& keys, const char* password);
