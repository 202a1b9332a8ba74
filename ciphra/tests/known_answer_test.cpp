// Known answers from the published DES validation tables (variable plaintext, variable key,
// permutation operation, substitution tables, the classic examples), for the DES core and for the
// library bound by ordinal, at all three key sizes, encrypting and decrypting, in place and not.
//
// The 16- and 24-byte cases are chains of table entries: an entry's output is the next entry's input,
// and the key is the entries' keys in a row. Besides the entries as printed, a weak key's entries are
// read backwards too, since for such a key encryption and decryption are the same operation; so the
// all-zero key first turns 8ca64de9c1b123a7 back into zero, and a variable-key entry takes it on.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ciphra/tests/ciphra_binding.h"
#include "des/des16.h"
#include "win/ciphra.h"

namespace {


// One single-DES known answer as text. Each string must hold 16 hex digits, because hex_block
// reads two at each of the offsets 0, 2, up to 14 without looking for the end; a shorter string
// would be read past its terminator.
struct SingleVector {
    // Kept as printed, low bits included: 0101010101010101 becomes eight bytes of 01. DES ignores
    // the low bit of every key byte, so this is the same key as all zeros.
    const char* key;
    // The plaintext, first byte first: 8000000000000000 gives byte 0 the value 0x80, which is bit
    // 1 in DES numbering.
    const char* in;
    // The ciphertext that encrypting the plaintext under the key must give. Decrypting it under
    // the same key must lead back.
    const char* out;
};

// clang-format off
const SingleVector single_des_vectors[] = {
    // Variable plaintext: key 0101010101010101, one plaintext bit set (64 entries).
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
    {"0101010101010101", "2000000000000000", "2e8653104f3834ea"},
    {"0101010101010101", "1000000000000000", "4bd388ff6cd81d4f"},
    {"0101010101010101", "0800000000000000", "20b9e767b2fb1456"},
    {"0101010101010101", "0400000000000000", "55579380d77138ef"},
    {"0101010101010101", "0200000000000000", "6cc5defaaf04512f"},
    {"0101010101010101", "0100000000000000", "0d9f279ba5d87260"},
    {"0101010101010101", "0080000000000000", "d9031b0271bd5a0a"},
    {"0101010101010101", "0040000000000000", "424250b37c3dd951"},
    {"0101010101010101", "0020000000000000", "b8061b7ecd9a21e5"},
    {"0101010101010101", "0010000000000000", "f15d0f286b65bd28"},
    {"0101010101010101", "0008000000000000", "add0cc8d6e5deba1"},
    {"0101010101010101", "0004000000000000", "e6d5f82752ad63d1"},
    {"0101010101010101", "0002000000000000", "ecbfe3bd3f591a5e"},
    {"0101010101010101", "0001000000000000", "f356834379d165cd"},
    {"0101010101010101", "0000800000000000", "2b9f982f20037fa9"},
    {"0101010101010101", "0000400000000000", "889de068a16f0be6"},
    {"0101010101010101", "0000200000000000", "e19e275d846a1298"},
    {"0101010101010101", "0000100000000000", "329a8ed523d71aec"},
    {"0101010101010101", "0000080000000000", "e7fce22557d23c97"},
    {"0101010101010101", "0000040000000000", "12a9f5817ff2d65d"},
    {"0101010101010101", "0000020000000000", "a484c3ad38dc9c19"},
    {"0101010101010101", "0000010000000000", "fbe00a8a1ef8ad72"},
    {"0101010101010101", "0000008000000000", "750d079407521363"},
    {"0101010101010101", "0000004000000000", "64feed9c724c2faf"},
    {"0101010101010101", "0000002000000000", "f02b263b328e2b60"},
    {"0101010101010101", "0000001000000000", "9d64555a9a10b852"},
    {"0101010101010101", "0000000800000000", "d106ff0bed5255d7"},
    {"0101010101010101", "0000000400000000", "e1652c6b138c64a5"},
    {"0101010101010101", "0000000200000000", "e428581186ec8f46"},
    {"0101010101010101", "0000000100000000", "aeb5f5ede22d1a36"},
    {"0101010101010101", "0000000080000000", "e943d7568aec0c5c"},
    {"0101010101010101", "0000000040000000", "df98c8276f54b04b"},
    {"0101010101010101", "0000000020000000", "b160e4680f6c696f"},
    {"0101010101010101", "0000000010000000", "fa0752b07d9c4ab8"},
    {"0101010101010101", "0000000008000000", "ca3a2b036dbc8502"},
    {"0101010101010101", "0000000004000000", "5e0905517bb59bcf"},
    {"0101010101010101", "0000000002000000", "814eeb3b91d90726"},
    {"0101010101010101", "0000000001000000", "4d49db1532919c9f"},
    {"0101010101010101", "0000000000800000", "25eb5fc3f8cf0621"},
    {"0101010101010101", "0000000000400000", "ab6a20c0620d1c6f"},
    {"0101010101010101", "0000000000200000", "79e90dbc98f92cca"},
    {"0101010101010101", "0000000000100000", "866ecedd8072bb0e"},
    {"0101010101010101", "0000000000080000", "8b54536f2f3e64a8"},
    {"0101010101010101", "0000000000040000", "ea51d3975595b86b"},
    {"0101010101010101", "0000000000020000", "caffc6ac4542de31"},
    {"0101010101010101", "0000000000010000", "8dd45a2ddf90796c"},
    {"0101010101010101", "0000000000008000", "1029d55e880ec2d0"},
    {"0101010101010101", "0000000000004000", "5d86cb23639dbea9"},
    {"0101010101010101", "0000000000002000", "1d1ca853ae7c0c5f"},
    {"0101010101010101", "0000000000001000", "ce332329248f3228"},
    {"0101010101010101", "0000000000000800", "8405d1abe24fb942"},
    {"0101010101010101", "0000000000000400", "e643d78090ca4207"},
    {"0101010101010101", "0000000000000200", "48221b9937748a23"},
    {"0101010101010101", "0000000000000100", "dd7c0bbd61fafd54"},
    {"0101010101010101", "0000000000000080", "2fbc291a570db5c4"},
    {"0101010101010101", "0000000000000040", "e07c30d7e4e26e12"},
    {"0101010101010101", "0000000000000020", "0953e2258e8e90a1"},
    {"0101010101010101", "0000000000000010", "5b711bc4ceebf2ee"},
    {"0101010101010101", "0000000000000008", "cc083f1e6d9e85f6"},
    {"0101010101010101", "0000000000000004", "d2fd8867d50d2dfe"},
    {"0101010101010101", "0000000000000002", "06e7ea22ce92708f"},
    {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
    // Variable key: plaintext 0, one key bit set (the 56 bits PC-1 reads).
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"4001010101010101", "0000000000000000", "0eec1487dd8c26d5"},
    {"2001010101010101", "0000000000000000", "7ad16ffb79c45926"},
    {"1001010101010101", "0000000000000000", "d3746294ca6a6cf3"},
    {"0801010101010101", "0000000000000000", "809f5f873c1fd761"},
    {"0401010101010101", "0000000000000000", "c02faffec989d1fc"},
    {"0201010101010101", "0000000000000000", "4615aa1d33e72f10"},
    {"0180010101010101", "0000000000000000", "2055123350c00858"},
    {"0140010101010101", "0000000000000000", "df3b99d6577397c8"},
    {"0120010101010101", "0000000000000000", "31fe17369b5288c9"},
    {"0110010101010101", "0000000000000000", "dfdd3cc64dae1642"},
    {"0108010101010101", "0000000000000000", "178c83ce2b399d94"},
    {"0104010101010101", "0000000000000000", "50f636324a9b7f80"},
    {"0102010101010101", "0000000000000000", "a8468ee3bc18f06d"},
    {"0101800101010101", "0000000000000000", "a2dc9e92fd3cde92"},
    {"0101400101010101", "0000000000000000", "cac09f797d031287"},
    {"0101200101010101", "0000000000000000", "90ba680b22aeb525"},
    {"0101100101010101", "0000000000000000", "ce7a24f350e280b6"},
    {"0101080101010101", "0000000000000000", "882bff0aa01a0b87"},
    {"0101040101010101", "0000000000000000", "25610288924511c2"},
    {"0101020101010101", "0000000000000000", "c71516c29c75d170"},
    {"0101018001010101", "0000000000000000", "5199c29a52c9f059"},
    {"0101014001010101", "0000000000000000", "c22f0a294a71f29f"},
    {"0101012001010101", "0000000000000000", "ee371483714c02ea"},
    {"0101011001010101", "0000000000000000", "a81fbd448f9e522f"},
    {"0101010801010101", "0000000000000000", "4f644c92e192dfed"},
    {"0101010401010101", "0000000000000000", "1afa9a66a6df92ae"},
    {"0101010201010101", "0000000000000000", "b3c1cc715cb879d8"},
    {"0101010180010101", "0000000000000000", "19d032e64ab0bd8b"},
    {"0101010140010101", "0000000000000000", "3cfaa7a7dc8720dc"},
    {"0101010120010101", "0000000000000000", "b7265f7f447ac6f3"},
    {"0101010110010101", "0000000000000000", "9db73b3c0d163f54"},
    {"0101010108010101", "0000000000000000", "8181b65babf4a975"},
    {"0101010104010101", "0000000000000000", "93c9b64042eaa240"},
    {"0101010102010101", "0000000000000000", "5570530829705592"},
    {"0101010101800101", "0000000000000000", "8638809e878787a0"},
    {"0101010101400101", "0000000000000000", "41b9a79af79ac208"},
    {"0101010101200101", "0000000000000000", "7a9be42f2009a892"},
    {"0101010101100101", "0000000000000000", "29038d56ba6d2745"},
    {"0101010101080101", "0000000000000000", "5495c6abf1e5df51"},
    {"0101010101040101", "0000000000000000", "ae13dbd561488933"},
    {"0101010101020101", "0000000000000000", "024d1ffa8904e389"},
    {"0101010101018001", "0000000000000000", "d1399712f99bf02e"},
    {"0101010101014001", "0000000000000000", "14c1d7c1cffec79e"},
    {"0101010101012001", "0000000000000000", "1de5279dae3bed6f"},
    {"0101010101011001", "0000000000000000", "e941a33f85501303"},
    {"0101010101010801", "0000000000000000", "da99dbbc9a03f379"},
    {"0101010101010401", "0000000000000000", "b7fc92f91d8e92e9"},
    {"0101010101010201", "0000000000000000", "ae8e5caa3ca04e85"},
    {"0101010101010180", "0000000000000000", "9cc62df43b6eed74"},
    {"0101010101010140", "0000000000000000", "d863dbb5c59a91a0"},
    {"0101010101010120", "0000000000000000", "a1ab2190545b91d7"},
    {"0101010101010110", "0000000000000000", "0875041e64c570f7"},
    {"0101010101010108", "0000000000000000", "5a594528bebef1cc"},
    {"0101010101010104", "0000000000000000", "fcdb3291de21f0c0"},
    {"0101010101010102", "0000000000000000", "869efd7f9f265a09"},
    // Permutation operation: plaintext 0, keys that exercise P.
    {"1046913489980131", "0000000000000000", "88d55e54f54c97b4"},
    {"1007103489988020", "0000000000000000", "0c0cc00c83ea48fd"},
    {"10071034c8980120", "0000000000000000", "83bc8ef3a6570183"},
    {"1046103489988020", "0000000000000000", "df725dcad94ea2e9"},
    {"1086911519190101", "0000000000000000", "e652b53b550be8b0"},
    {"1086911519580101", "0000000000000000", "af527120c485cbb0"},
    {"5107b01519580101", "0000000000000000", "0f04ce393db926d5"},
    {"1007b01519190101", "0000000000000000", "c9f00ffc74079067"},
    {"3107915498080101", "0000000000000000", "7cfd82a593252b4e"},
    {"3107919498080101", "0000000000000000", "cb49a2f9e91363e3"},
    {"10079115b9080140", "0000000000000000", "00b588be70d23f56"},
    {"3107911598080140", "0000000000000000", "406a9a6ab43399ae"},
    {"1007d01589980101", "0000000000000000", "6cb773611dca9ada"},
    {"9107911589980101", "0000000000000000", "67fd21c17dbb5d70"},
    {"9107d01589190101", "0000000000000000", "9592cb4110430787"},
    {"1007d01598980120", "0000000000000000", "a6b7ff68a318ddd3"},
    {"1007940498190101", "0000000000000000", "4d102196c914ca16"},
    {"0107910491190401", "0000000000000000", "2dfa9f4573594965"},
    {"0107910491190101", "0000000000000000", "b46604816c0e0774"},
    {"0107940491190401", "0000000000000000", "6e7e6221a4f34e87"},
    {"19079210981a0101", "0000000000000000", "aa85e74643233199"},
    {"1007911998190801", "0000000000000000", "2e5a19db4d1962d6"},
    {"10079119981a0801", "0000000000000000", "23a866a809d30894"},
    {"1007921098190101", "0000000000000000", "d812d961f017d320"},
    {"100791159819010b", "0000000000000000", "055605816e58608f"},
    {"1004801598190101", "0000000000000000", "abd88e8b1b7716f1"},
    {"1004801598190102", "0000000000000000", "537ac95be69da1e1"},
    {"1004801598190108", "0000000000000000", "aed0f6ae3c25cdd8"},
    {"1002911498100104", "0000000000000000", "b3e35a5ee53e7b8d"},
    {"1002911598190104", "0000000000000000", "61c79c71921a2ef8"},
    {"1002911598100201", "0000000000000000", "e2f5728f0995013c"},
    {"1002911698100101", "0000000000000000", "1aeac39a61f0a464"},
    // Substitution tables: keys and plaintexts that exercise every S-box.
    {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
    {"0131d9619dc1376e", "5cd54ca83def57da", "7a389d10354bd271"},
    {"07a1133e4a0b2686", "0248d43806f67172", "868ebb51cab4599a"},
    {"3849674c2602319e", "51454b582ddf440a", "7178876e01f19b2a"},
    {"04b915ba43feb5b6", "42fd443059577fa2", "af37fb421f8c4095"},
    {"0113b970fd34f2ce", "059b5e0851cf143a", "86a560f10ec6d85b"},
    {"0170f175468fb5e6", "0756d8e0774761d2", "0cd3da020021dc09"},
    {"43297fad38e373fe", "762514b829bf486a", "ea676b2cb7db2b7a"},
    {"07a7137045da2a16", "3bdd119049372802", "dfd64a815caf1a0f"},
    {"04689104c2fd3b2f", "26955f6835af609a", "5c513c9c4886c088"},
    {"37d06bb516cb7546", "164d5e404f275232", "0a2aeeae3ff4ab77"},
    {"1f08260d1ac2465e", "6b056e18759f5cca", "ef1bf03e5dfa575a"},
    {"584023641aba6176", "004bd6ef09176062", "88bf0db6d70dee56"},
    {"025816164629b007", "480d39006ee762f2", "a1f9915541020b56"},
    {"49793ebc79b3258f", "437540c8698f3cfa", "6fbf1cafcffd0556"},
    {"4fb05e1515ab73a7", "072d43a077075292", "2f22e49bab7ca1ac"},
    {"49e95d6d4ca229bf", "02fe55778117f12a", "5a6b612cc26cce4a"},
    {"018310dc409b26d6", "1d9d5c5018f728c2", "5f4c038ed12b2e41"},
    {"1c587f1c13924fef", "305532286d6f295a", "63fac0d034d9f793"},
    // The classic worked examples, and the all-zero key (equal to 0101... once PC-1 drops the low bits).
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
    {"0000000000000000", "0000000000000000", "8ca64de9c1b123a7"},
};
// clang-format on

std::string hex_of(const unsigned char* p, std::size_t n) {
    std::string s;
    // Two hex digits and the terminator that snprintf writes after them.
    char two[3];
    for (std::size_t i = 0; i < n; ++i) {
        // The zero padding keeps every byte two digits wide: 0c stays "0c", where a plain %x would
        // give "c" and shift everything after it. The result therefore has 2n digits and compares
        // directly with the table's strings.
        std::snprintf(two, sizeof two, "%02x", p[i]);
        s += two;
    }
    return s;
}
// Comparing blocks through this form makes a failed expectation print the two values as hex
// strings in the table's own notation, not as lists of byte values.
std::string hex_of(const Block& b) {
    return hex_of(b.data(), b.size());
}

// The four weak keys, low (unused) bits cleared.
bool is_weak(const Block& key) {
    // These have to be listed with the low bits already cleared, since the candidate is masked
    // before it is compared. The weak key e0e0e0e0f1f1f1f1 is thus found as e0e0e0e0f0f0f0f0;
    // written here with f1 it would never match.
    static const char* const weak[] = {"0000000000000000", "fefefefefefefefe", "e0e0e0e0f0f0f0f0",
                                       "1e1e1e1e0e0e0e0e"};
    // Masked in a copy, so the caller's key keeps its low bits and goes into the test cases
    // exactly as printed.
    Block k = key;
    for (auto& b : k)
        b &= 0xfe;
    // Only a full match of all eight bytes counts. 8001010101010101 masks to 8000000000000000 and
    // is not weak, although it differs from a weak key in a single effective bit.
    for (const char* w : weak) {
        if (k == hex_block(w)) return true;
    }
    // Semi-weak keys end up here as well. Encrypting twice under one of them does not give the
    // plaintext back, so their entries must not be read backwards.
    return false;
}

// One single-DES step in binary form: encrypting in under key gives out. Entries read backwards
// take the same shape, so a chain can use either kind without telling them apart.
struct Fact {
    Block key, in, out;
};

// One complete test for a cipher of any key size. The key is a vector because it holds 8, 16 or 24
// bytes, while in and out stay one block each.
struct Case {
    std::vector<unsigned char> key;
    Block in, out;
};

// Builds the set of steps that chains are made of: first the table in its printed order, then the
// weak-key entries with in and out exchanged. The 174 printed entries include 65 with a weak key
// (the 64 variable-plaintext ones and the all-zero key), so 239 steps come out.
std::vector<Fact> facts() {
    std::vector<Fact> all;
    for (const auto& v : single_des_vectors)
        all.push_back({hex_block(v.key), hex_block(v.in), hex_block(v.out)});
    // The count is taken before anything is appended. A reversed entry has a weak key too, so a
    // loop running to the growing size would reverse the reversals and never end.
    const std::size_t printed = all.size();
    for (std::size_t i = 0; i < printed; ++i) {
        // The entry is indexed afresh and its blocks are copied into a new Fact before push_back
        // runs. A reference or iterator held across the call could dangle, since appending may
        // move the vector's storage.
        if (is_weak(all[i].key)) all.push_back({all[i].key, all[i].out, all[i].in});
    }
    return all;
}

// Depth-first search for every sequence of `parts` steps in which each output is the next input.
// The chain so far is shared by all levels of the recursion and comes back to the caller as it
// was. It holds pointers into `all`, so that vector must neither grow nor go away while the search
// runs. `parts` must be at least 1, because a finished chain is read at its front and back.
void extend(const std::vector<Fact>& all, std::vector<const Fact*>& chain, int parts,
            std::vector<Case>& cases) {
    if (static_cast<int>(chain.size()) == parts) {
        Case c;
        // The keys are joined in chain order, which is the order DES II and DES III apply them
        // when encrypting: the first step's key becomes bytes 0-7, the second's bytes 8-15.
        for (const Fact* f : chain)
            c.key.insert(c.key.end(), f->key.begin(), f->key.end());
        // Only the two ends are kept. The blocks between the steps agree by construction and never
        // show outside the cipher, so a test can check just the first input and the last output.
        c.in = chain.front()->in;
        c.out = chain.back()->out;
        cases.push_back(c);
        return;
    }
    // Every step is tried at every position, including those already in the chain. Some three-part
    // chains depend on that: zero encrypts to 8ca64de9c1b123a7 under the all-zero key, the
    // reversed entry turns it back into zero, and any entry with a zero plaintext can follow.
    for (const Fact& f : all) {
        // The test for an empty chain has to come first: the first step has no predecessor to
        // match, and back() on an empty vector is undefined.
        if (chain.empty() || f.in == chain.back()->out) {
            chain.push_back(&f);
            extend(all, chain, parts, cases);
            // Takes the step off again so that the next candidate extends the same prefix. Without
            // it the chain would keep growing and later cases would mix steps from different
            // branches.
            chain.pop_back();
        }
    }
}

// Single DES: the table as printed. DES II and DES III: every chain of two or three entries.
std::vector<Case> cases_for(int key_size) {
    std::vector<Case> cases;
    if (key_size == 8) {
        for (const auto& v : single_des_vectors) {
            // Held in a variable because the vector below is built from a pair of iterators, and
            // both must come from the same object. Two separate hex_block calls would give
            // iterators into two different temporaries.
            const Block k = hex_block(v.key);
            cases.push_back({{k.begin(), k.end()}, hex_block(v.in), hex_block(v.out)});
        }
        return cases;
    }
    // Has to live until extend returns, since the chain points at its elements. The finished cases
    // own copies of the bytes, so they stay valid after this function ends.
    const std::vector<Fact> all = facts();
    std::vector<const Fact*> chain;
    // One step for each 8 key bytes: 16 gives chains of two, 24 chains of three.
    extend(all, chain, key_size / 8, cases);
    return cases;
}

using SetKey = void (*)(const unsigned char*);
using BlockOp = void (*)(const unsigned char*, unsigned char*);

// One implementation at one key size, reduced to plain function pointers so that the DES core and
// the bound library run through the same checks. The operations take no key argument: they use the
// key last given to set_key, which therefore has to come first.
struct Cipher {
    const char* name;
    // In bytes. It selects the cases and so the length of their keys, and must equal what set_key
    // reads: a smaller value here would let set_key read past the end of the case's key vector.
    int key_size;
    // Replaces the implementation's current key for this size, which stays in force until the next
    // call.
    SetKey set_key;
    BlockOp encrypt;
    BlockOp decrypt;
};

// The library's slots are read at call time, after the binding in the test.
const Cipher ciphers[] = {
    {"des16 single", 8, des_set_key, des_encrypt_block, des_decrypt_block},
    {"des16 DES II", 16, des_set_key_2, des_encrypt_block_2, des_decrypt_block_2},
    {"des16 DES III", 24, des_set_key_3, des_encrypt_block_3, des_decrypt_block_3},
    {"CIPHRA 10/9/8", 8, [](const unsigned char* k) { ciphra_set_key_8(k); },
     [](const unsigned char* i, unsigned char* o) { ciphra_encrypt_8(i, o); },
     [](const unsigned char* i, unsigned char* o) { ciphra_decrypt_8(i, o); }},
    {"CIPHRA 7/6/5", 16, [](const unsigned char* k) { ciphra_set_key_16(k); },
     [](const unsigned char* i, unsigned char* o) { ciphra_encrypt_16(i, o); },
     [](const unsigned char* i, unsigned char* o) { ciphra_decrypt_16(i, o); }},
    {"CIPHRA 4/3/2", 24, [](const unsigned char* k) { ciphra_set_key_24(k); },
     [](const unsigned char* i, unsigned char* o) { ciphra_encrypt_24(i, o); },
     [](const unsigned char* i, unsigned char* o) { ciphra_decrypt_24(i, o); }},
};

} // namespace

// Runs the same steps for the core and the library at each key size. Each is compared with the
// table's values and not with the other, so an error common to both would still show.
TEST(KnownAnswers, EveryCipherMatchesThePublishedTables) {
    // Must come before the loop, because the library rows call through slots that the binding
    // fills. As an assertion it ends the test on failure, with the loader's reason in the message,
    // before any such call is made.
    ASSERT_EQ(bind_all_ciphra_imports(), "");
    for (const Cipher& cipher : ciphers) {
        // For two parts, the step from 8ca64de9c1b123a7 to zero can be followed by each of the 56
        // variable-key and 32 permutation entries, all with plaintext zero: 88 chains. For three
        // parts, the same 88 follow once the forward all-zero entry is put in front. The lower
        // bound below catches a search that finds too little, which would otherwise pass with
        // hardly anything tested.
        const std::vector<Case> cases = cases_for(cipher.key_size);
        // At least every variable-key and permutation entry behind the zero-key step.
        ASSERT_GE(cases.size(), 88u) << cipher.name;
        for (const Case& c : cases) {
            // Names the cipher, key and input in any failure inside this pass, since the
            // expectations themselves show only the two blocks.
            SCOPED_TRACE(std::string(cipher.name) + " key " + hex_of(c.key.data(), c.key.size()) + " in " +
                         hex_of(c.in));
            // Set once for all four operations below, so the case also shows that encrypting and
            // decrypting leave the current key usable.
            cipher.set_key(c.key.data());

            Block out{}, back{};
            cipher.encrypt(c.in.data(), out.data());
            EXPECT_EQ(hex_of(out), hex_of(c.out));
            // Starts from the table's ciphertext, not from the block just computed. A wrong
            // encryption thus cannot make this check fail, or hide a decryption that is wrong in
            // the matching way.
            cipher.decrypt(c.out.data(), back.data());
            EXPECT_EQ(hex_of(back), hex_of(c.in));

            // A copy, because the case is constant and its input is still needed for the last
            // comparison. Passing one buffer as both source and target shows whether an operation
            // writes output before it has finished reading its input.
            Block same = c.in;
            cipher.encrypt(same.data(), same.data());
            EXPECT_EQ(hex_of(same), hex_of(c.out)) << "in place";
            // Continues from the block encrypted in place, so this is a round trip. It would also
            // succeed on a wrong ciphertext if the two directions merely undid each other, which
            // is why the ciphertext is compared with the table first.
            cipher.decrypt(same.data(), same.data());
            EXPECT_EQ(hex_of(same), hex_of(c.in)) << "in place";
        }
    }
}
