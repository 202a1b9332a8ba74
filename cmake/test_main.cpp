// Entry of every test program: the source tree and the folder of the built programs are known to the
// tests through KV_SOURCE_DIR and KV_BIN_DIR, also when a test binary is run by hand.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("KV_SOURCE_DIR", KV_TEST_SOURCE_DIR, 0);
    setenv("KV_BIN_DIR", KV_TEST_BIN_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
