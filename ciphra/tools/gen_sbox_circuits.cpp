// Writes ciphra/des_sbox_circuits.h: each DES S-box as a circuit of two-input gates (and, or, xor,
// and-not, not), for the bitsliced many-block path.
//
//   g++ -O2 -std=c++20 -o gen ciphra/tools/gen_sbox_circuits.cpp && ./gen > ciphra/des_sbox_circuits.h
//
// Every output bit is split on one input at a time (Shannon expansion), choosing at each function the
// input and the form (and, or, xor with the input, multiplexer, or xor with a difference) of least
// cost; the four outputs share every sub-function already built. Many output orders and tie-breaks are
// tried and the smallest circuit kept. Each circuit is checked on all 64 inputs before it is written.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using TT = std::uint64_t; // truth table over the six inputs; input i is bit 5 - i of the index
constexpr TT ALL = ~TT{0};

// clang-format off
constexpr unsigned char SBOX[8][64] = {
    {14,4,13,1,2,15,11,8,3,10,6,12,5,9,0,7, 0,15,7,4,14,2,13,1,10,6,12,11,9,5,3,8,
     4,1,14,8,13,6,2,11,15,12,9,7,3,10,5,0, 15,12,8,2,4,9,1,7,5,11,3,14,10,0,6,13},
    {15,1,8,14,6,11,3,4,9,7,2,13,12,0,5,10, 3,13,4,7,15,2,8,14,12,0,1,10,6,9,11,5,
     0,14,7,11,10,4,13,1,5,8,12,6,9,3,2,15, 13,8,10,1,3,15,4,2,11,6,7,12,0,5,14,9},
    {10,0,9,14,6,3,15,5,1,13,12,7,11,4,2,8, 13,7,0,9,3,4,6,10,2,8,5,14,12,11,15,1,
     13,6,4,9,8,15,3,0,11,1,2,12,5,10,14,7, 1,10,13,0,6,9,8,7,4,15,14,3,11,5,2,12},
    {7,13,14,3,0,6,9,10,1,2,8,5,11,12,4,15, 13,8,11,5,6,15,0,3,4,7,2,12,1,10,14,9,
     10,6,9,0,12,11,7,13,15,1,3,14,5,2,8,4, 3,15,0,6,10,1,13,8,9,4,5,11,12,7,2,14},
    {2,12,4,1,7,10,11,6,8,5,3,15,13,0,14,9, 14,11,2,12,4,7,13,1,5,0,15,10,3,9,8,6,
     4,2,1,11,10,13,7,8,15,9,12,5,6,3,0,14, 11,8,12,7,1,14,2,13,6,15,0,9,10,4,5,3},
    {12,1,10,15,9,2,6,8,0,13,3,4,14,7,5,11, 10,15,4,2,7,12,9,5,6,1,13,14,0,11,3,8,
     9,14,15,5,2,8,12,3,7,0,4,10,1,13,11,6, 4,3,2,12,9,5,15,10,11,14,1,7,6,0,8,13},
    {4,11,2,14,15,0,8,13,3,12,9,7,5,10,6,1, 13,0,11,7,4,9,1,10,14,3,5,12,2,15,8,6,
     1,4,11,13,12,3,7,14,10,15,6,8,0,5,9,2, 6,11,13,8,1,4,10,7,9,5,0,15,14,2,3,12},
    {13,2,8,4,6,15,11,1,10,9,3,14,5,0,12,7, 1,15,13,8,10,3,7,4,12,5,6,11,0,14,9,2,
     7,11,4,1,9,12,14,2,0,6,10,13,15,3,5,8, 2,1,14,7,4,10,8,13,15,12,9,0,3,5,6,11},
};
// clang-format on

TT var_tt(int i) {
    TT t = 0;
    for (int x = 0; x < 64; ++x)
        if (x & (0x20 >> i)) t |= TT{1} << x;
    return t;
}
TT VAR[6];

TT cofactor(TT f, int v, bool one) {
    const int s = 1 << (5 - v);
    if (one) {
        const TT part = f & VAR[v];
        return part | (part >> s);
    }
    const TT part = f & ~VAR[v];
    return part | (part << s);
}

enum Op { IN, NOT, AND, OR, XOR, ANDN }; // ANDN: a & ~b
struct Node {
    Op op;
    int a, b; // operand node ids; IN: a = input index
    TT tt;
};

struct Choice {
    int form = -1; // 0 v&f1, 1 f0&~v, 2 v|f0, 3 f0^v, 4 mux, 5 f0^(v&d), 6 f1^(d&~v), 7 ~g
    int v = -1;
    int cost = 0;
};

struct Synth {
    std::vector<Node> nodes;
    std::unordered_map<TT, int> built;
    std::unordered_map<TT, Choice> memo;
    std::mt19937 rng;
    explicit Synth(unsigned seed) : rng(seed) {
        for (int i = 0; i < 6; ++i)
            add({IN, i, -1, VAR[i]});
    }
    int add(Node n) {
        nodes.push_back(n);
        built[n.tt] = (int)nodes.size() - 1;
        return (int)nodes.size() - 1;
    }
    bool is_built(TT f) const { return built.count(f) != 0; }

    Choice base(TT f) {
        Choice best;
        best.cost = 1 << 20;
        int vars[6] = {0, 1, 2, 3, 4, 5};
        std::shuffle(vars, vars + 6, rng);
        for (int v : vars) {
            const TT f0 = cofactor(f, v, false), f1 = cofactor(f, v, true);
            if (f0 == f1) continue;
            auto consider = [&](int form, int cost) {
                if (cost < best.cost) best = Choice{form, v, cost};
            };
            if (f0 == 0) consider(0, cost(f1) + 1);
            if (f1 == 0) consider(1, cost(f0) + 1);
            if (f1 == ALL) consider(2, cost(f0) + 1);
            if (f1 == ~f0) consider(3, cost(f0) + 1);
            const TT d = f0 ^ f1;
            if (f0 == 0 || f0 == ALL || f1 == 0 || f1 == ALL) continue;
            consider(4, cost(f0) + cost(f1) + 3);
            consider(5, cost(f0) + cost(d) + 2);
            consider(6, cost(f1) + cost(d) + 2);
        }
        return best;
    }
    // Cost of making f available given what is built; ignores sharing among its own parts.
    int cost(TT f) {
        if (f == 0 || f == ALL) return 0;
        if (is_built(f)) return 0;
        if (is_built(~f)) return 1;
        auto it = memo.find(f);
        if (it != memo.end()) return it->second.cost;
        Choice c = base(f);
        Choice cn = base(~f);
        if (cn.cost + 1 < c.cost) c = Choice{7, -1, cn.cost + 1};
        memo[f] = c;
        return c.cost;
    }
    int build(TT f) {
        if (auto it = built.find(f); it != built.end()) return it->second;
        if (auto it = built.find(~f); it != built.end()) return add({NOT, it->second, -1, f});
        cost(f);
        const Choice c = memo.at(f);
        if (c.form == 7) {
            const int g = build_base(~f);
            return add({NOT, g, -1, f});
        }
        return build_with(f, c);
    }
    int build_base(TT f) {
        if (auto it = built.find(f); it != built.end()) return it->second;
        const Choice c = base(f);
        return build_with(f, c);
    }
    int build_with(TT f, Choice c) {
        const int v = c.v;
        const TT f0 = cofactor(f, v, false), f1 = cofactor(f, v, true), d = f0 ^ f1;
        switch (c.form) {
        case 0: return add({AND, v, build(f1), f});
        case 1: return add({ANDN, build(f0), v, f});
        case 2: return add({OR, v, build(f0), f});
        case 3: return add({XOR, build(f0), v, f});
        case 4: {
            const int a = build(f0), b = build(f1);
            const int x = build_xor(a, b);
            const int m = add({AND, v, x, nodes[x].tt & VAR[v]});
            return add({XOR, a, m, f});
        }
        case 5: {
            const int a = build(f0), x = build(d);
            const int m = add({AND, v, x, d & VAR[v]});
            return add({XOR, a, m, f});
        }
        case 6: {
            const int b = build(f1), x = build(d);
            const int m = add({ANDN, x, v, d & ~VAR[v]});
            return add({XOR, b, m, f});
        }
        }
        std::abort();
    }
    int build_xor(int a, int b) {
        const TT t = nodes[a].tt ^ nodes[b].tt;
        if (auto it = built.find(t); it != built.end()) return it->second;
        return add({XOR, a, b, t});
    }
};

TT output_tt(int s, int o) {
    TT t = 0;
    for (int x = 0; x < 64; ++x) {
        const int row = ((x & 0x20) >> 4) | (x & 1), col = (x >> 1) & 15;
        if (SBOX[s][row * 16 + col] & (8 >> o)) t |= TT{1} << x;
    }
    return t;
}

struct Circuit {
    std::vector<Node> nodes;
    int out[4];
    int gates() const { return (int)nodes.size() - 6; }
};

Circuit synthesize(int s) {
    Circuit best;
    int best_gates = 1 << 20;
    int order[4] = {0, 1, 2, 3};
    for (unsigned seed = 0; seed < 400; ++seed) {
        std::mt19937 r(seed * 7919 + s);
        std::shuffle(order, order + 4, r);
        Synth syn(seed);
        int out[4];
        for (int o : order) {
            syn.memo.clear();
            out[o] = syn.build(output_tt(s, o));
        }
        // Only the nodes the outputs reach.
        std::vector<char> live(syn.nodes.size(), 0);
        for (int o = 0; o < 4; ++o)
            live[out[o]] = 1;
        for (int i = (int)syn.nodes.size() - 1; i >= 0; --i) {
            if (!live[i] || syn.nodes[i].op == IN) continue;
            live[syn.nodes[i].a] = 1;
            if (syn.nodes[i].op != NOT) live[syn.nodes[i].b] = 1;
        }
        for (int i = 0; i < 6; ++i)
            live[i] = 1;
        Circuit c;
        std::vector<int> remap(syn.nodes.size(), -1);
        for (int i = 0; i < (int)syn.nodes.size(); ++i) {
            if (!live[i]) continue;
            Node n = syn.nodes[i];
            if (n.op != IN) {
                n.a = remap[n.a];
                if (n.op != NOT) n.b = remap[n.b];
            }
            remap[i] = (int)c.nodes.size();
            c.nodes.push_back(n);
        }
        for (int o = 0; o < 4; ++o)
            c.out[o] = remap[out[o]];
        if (c.gates() < best_gates) {
            best_gates = c.gates();
            best = c;
        }
    }
    return best;
}

bool check(const Circuit& c, int s) {
    for (int x = 0; x < 64; ++x) {
        std::vector<int> val(c.nodes.size());
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            const Node& n = c.nodes[i];
            switch (n.op) {
            case IN: val[i] = (x >> (5 - n.a)) & 1; break;
            case NOT: val[i] = !val[n.a]; break;
            case AND: val[i] = val[n.a] & val[n.b]; break;
            case OR: val[i] = val[n.a] | val[n.b]; break;
            case XOR: val[i] = val[n.a] ^ val[n.b]; break;
            case ANDN: val[i] = val[n.a] & !val[n.b]; break;
            }
        }
        const int row = ((x & 0x20) >> 4) | (x & 1), col = (x >> 1) & 15;
        for (int o = 0; o < 4; ++o)
            if (val[c.out[o]] != ((SBOX[s][row * 16 + col] >> (3 - o)) & 1)) return false;
    }
    return true;
}

std::string name(int i) {
    return i < 6 ? "a" + std::to_string(i + 1) : "t" + std::to_string(i - 6);
}

int main() {
    for (int i = 0; i < 6; ++i)
        VAR[i] = var_tt(i);
    std::printf("// Generated by ciphra/tools/gen_sbox_circuits.cpp; do not edit.\n");
    std::printf("//\n// The eight DES S-boxes as gate circuits over bit slices: a1..a6 are the six input bits (a1\n");
    std::printf("// the first, a1 and a6 choosing the row), o1..o4 the four output bits (o1 the most significant),\n");
    std::printf("// which are xor-ed into their destination.\n#pragma once\n\nnamespace ciphra_bitslice {\n");
    int total = 0;
    for (int s = 0; s < 8; ++s) {
        const Circuit c = synthesize(s);
        if (!check(c, s)) {
            std::fprintf(stderr, "S%d: circuit wrong\n", s + 1);
            return 1;
        }
        total += c.gates();
        std::printf("\n// S%d: %d gates.\ntemplate <typename W>\ninline void sbox%d(W a1, W a2, W a3, W a4, W a5, W a6, "
                    "W& o1, W& o2, W& o3, W& o4) {\n",
                    s + 1, c.gates(), s + 1);
        for (std::size_t i = 6; i < c.nodes.size(); ++i) {
            const Node& n = c.nodes[i];
            const std::string a = name(n.a), b = n.op == NOT ? "" : name(n.b);
            std::string e;
            switch (n.op) {
            case NOT: e = "~" + a; break;
            case AND: e = a + " & " + b; break;
            case OR: e = a + " | " + b; break;
            case XOR: e = a + " ^ " + b; break;
            case ANDN: e = a + " & ~" + b; break;
            default: break;
            }
            std::printf("    const W %s = %s;\n", name((int)i).c_str(), e.c_str());
        }
        for (int o = 0; o < 4; ++o)
            std::printf("    o%d ^= %s;\n", o + 1, name(c.out[o]).c_str());
        std::printf("}\n");
    }
    std::printf("\n} // namespace ciphra_bitslice\n");
    std::fprintf(stderr, "total %d gates, %.1f per S-box\n", total, total / 8.0);
    return 0;
}
