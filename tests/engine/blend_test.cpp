// Blending premultiplied pixels by hand: to the bit what blending the modulated bitmap does.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/RenderTiles.h"

namespace {

using engine::Modulation;

// Two routes must agree: blending the source with its modulation in one call, and premultiplying
// first and blending afterwards. The comparison is exact, so a rounding difference of one in one
// channel fails it.
TEST(BlendPremultipliedTest, GivesTheSamePixelsAsBlendingTheModulatedBitmap) {
    std::mt19937 random(20261223);
    auto byte = [&] { return uint32_t(random() & 0xFF); };
    // Edge values of alpha and colour, then random ones; lengths that leave every tail.
    const std::vector<uint32_t> edges = {0, 1, 2, 127, 128, 254, 255};
    // White with three alphas fades only, the fourth tints and fades, the fifth turns colours
    // black, and the last changes nothing.
    const std::vector<Modulation> mods = {{255, 255, 255, 77}, {255, 255, 255, 191}, {255, 255, 255, 1},
                                          {200, 100, 50, 128},  {0, 0, 0, 255},       {255, 255, 255, 255}};
    for (const int n : {1, 3, 4, 7, 8, 9, 15, 16, 17, 33, 1000}) {
        for (const Modulation& mod : mods) {
            for (const bool swap : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "n " << n << " alpha " << int(mod.a) << " swap " << swap);
                std::vector<uint32_t> src(static_cast<size_t>(n)), dst(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    // The first 49 pixels draw from the edge values, so lengths up to 33 hold
                    // nothing else; only n = 1000 reaches the random bytes.
                    const auto pick = [&] { return i < 49 ? edges[size_t(random() % edges.size())] : byte(); };
                    src[size_t(i)] = (pick() << 24) | (pick() << 16) | (pick() << 8) | pick();
                    dst[size_t(i)] = (pick() << 24) | (pick() << 16) | (pick() << 8) | pick();
                }
                // Both blends write into their destination, so each starts from its own copy of
                // dst.
                std::vector<uint32_t> expected = dst, got = dst, premultiplied(static_cast<size_t>(n));
                engine::BlendModulated(src.data(), expected.data(), n, swap, mod);
                engine::PremultiplyModulated(src.data(), premultiplied.data(), n, swap, mod);
                engine::BlendPremultiplied(premultiplied.data(), got.data(), n);
                for (int i = 0; i < n; ++i) ASSERT_EQ(got[size_t(i)], expected[size_t(i)]) << "pixel " << i;
            }
        }
    }
}

TEST(BlendPremultipliedTest, EveryAlphaOverEveryDestinationValue) {
    // One colour channel's whole table: source value × alpha × destination value.
    for (uint32_t a = 0; a < 256; ++a) {
        std::vector<uint32_t> src, dst;
        // 52 source values (0, 5, ... 255) times 256 destination values make 13312 pixels for one
        // alpha.
        for (uint32_t s = 0; s < 256; s += 5)
            for (uint32_t d = 0; d < 256; ++d) {
                // The three colour channels carry different mixes of s and d, so a swapped or
                // leaking channel shows up as a wrong pixel.
                src.push_back((a << 24) | (s << 16) | (255 - s) << 8 | (s ^ 0x5A));
                dst.push_back((d << 24) | (d << 16) | ((255 - d) << 8) | (d ^ 0xA5));
            }
        const int n = int(src.size());
        std::vector<uint32_t> expected = dst, got = dst, premultiplied(src.size());
        const Modulation mod{255, 255, 255, 77};
        engine::BlendModulated(src.data(), expected.data(), n, false, mod);
        engine::PremultiplyModulated(src.data(), premultiplied.data(), n, false, mod);
        engine::BlendPremultiplied(premultiplied.data(), got.data(), n);
        ASSERT_EQ(got, expected) << "alpha " << a;
    }
}

}  // namespace
