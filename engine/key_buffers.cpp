// The current algorithm, resolved from its four flags.
#include "engine/key_buffers.h"

Algorithm current_algorithm() {
    if (g_algorithm.des1) return ALG_DES1;
    if (g_algorithm.des2) return ALG_DES2;
    if (g_algorithm.des3) return ALG_DES3;
    return ALG_SROTOR;
}

void set_current_algorithm(Algorithm a) {
    g_algorithm = AlgorithmSelection{a == ALG_SROTOR, a == ALG_DES1, a == ALG_DES2, a == ALG_DES3};
}
