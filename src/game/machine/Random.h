#pragma once
#include <cstdint>

namespace machine {

// The game's one random generator: xoshiro256** seeded through splitmix64, with
// unbiased bounded draws (Lemire). Deterministic for a seed on every platform.
class Random {
public:
    explicit Random(uint64_t seed = 0x5EEDu) { Seed(seed); }

    void Seed(uint64_t seed) {
        uint64_t x = seed;
        for (auto& s : _s) s = SplitMix(x);
    }

    uint64_t Next() {
        const uint64_t result = Rotl(_s[1] * 5, 7) * 9;
        const uint64_t t = _s[1] << 17;
        _s[2] ^= _s[0];
        _s[3] ^= _s[1];
        _s[1] ^= _s[2];
        _s[0] ^= _s[3];
        _s[2] ^= t;
        _s[3] = Rotl(_s[3], 45);
        return result;
    }

    // Uniform integer in [0, bound), bound > 0.
    uint32_t Below(uint32_t bound) {
        uint64_t m = uint64_t(uint32_t(Next() >> 32)) * bound;
        uint32_t low = uint32_t(m);
        if (low < bound) {
            const uint32_t threshold = uint32_t(-bound) % bound;
            while (low < threshold) {
                m = uint64_t(uint32_t(Next() >> 32)) * bound;
                low = uint32_t(m);
            }
        }
        return uint32_t(m >> 32);
    }

    // R(a, b): uniform integer with a <= R < b. Returns a when b <= a.
    int R(int a, int b) {
        if (b <= a) return a;
        return a + int(Below(uint32_t(int64_t(b) - a)));
    }

    // Uniform float in [a, b], both ends included.
    float Range(float a, float b) {
        const double u = double(Next() >> 11) * (1.0 / 9007199254740991.0);  // [0, 1]
        return float(a + (b - a) * u);
    }

    // Independent stream for parallel work: jumps 2^128 draws ahead.
    void Jump() {
        static constexpr uint64_t kJump[] = {0x180ec6d33cfd0abaULL, 0xd5a61266f0c9392cULL,
                                             0xa9582618e03fc9aaULL, 0x39abdc4529b1661cULL};
        uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (uint64_t j : kJump) {
            for (int b = 0; b < 64; ++b) {
                if (j & (uint64_t(1) << b)) {
                    s0 ^= _s[0];
                    s1 ^= _s[1];
                    s2 ^= _s[2];
                    s3 ^= _s[3];
                }
                Next();
            }
        }
        _s[0] = s0; _s[1] = s1; _s[2] = s2; _s[3] = s3;
    }

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static uint64_t SplitMix(uint64_t& x) {
        uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    uint64_t _s[4];
};

}  // namespace machine
