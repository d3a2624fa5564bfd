/*
 * Finds which parts of a picture are opaque, partly transparent or empty, and blends rows of
 * 32-bit pixels. Coverage is measured on a grid of cells, whose kinds are then merged into
 * rectangles; separately, a picture can be packed into runs that leave out long transparent
 * stretches. A row can be modulated and blended in one step, or premultiplied first and blended
 * later, with the same result. The vector paths and the scalar code round alike, so a pixel's
 * result does not depend on which of them handled it.
 */
#include "engine/RenderTiles.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace engine {

// Rectangles that merely touch share no pixel and give the empty rectangle, as do those that lie
// apart.
PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Cuts what is left of `a` into at most four pieces that do not overlap: full-width bands above
// and below the shared part, then the pieces left and right of it at its height. For a = {0, 0,
// 10, 10} and b = {2, 3, 4, 5} these are {0, 0, 10, 3}, {0, 8, 10, 2}, {0, 3, 2, 5} and {6, 3, 4,
// 5}. Nothing is added when `b` covers `a`, and earlier entries of `out` stay.
void AppendDifference(const PixelRect& a, const PixelRect& b, std::vector<PixelRect>& out) {
    if (a.IsEmpty()) return;
    const PixelRect inside = Intersection(a, b);
    if (inside.IsEmpty()) {
        out.push_back(a);
        return;
    }
    const int ax1 = a.x + a.w, ay1 = a.y + a.h, ix1 = inside.x + inside.w, iy1 = inside.y + inside.h;
    if (inside.y > a.y) out.push_back({a.x, a.y, a.w, inside.y - a.y});
    if (iy1 < ay1) out.push_back({a.x, iy1, a.w, ay1 - iy1});
    if (inside.x > a.x) out.push_back({a.x, inside.y, inside.x - a.x, inside.h});
    if (ix1 < ax1) out.push_back({ix1, inside.y, ax1 - ix1, inside.h});
}

namespace {

// Rectangles covering the cells whose bit is in `kinds`: runs along each row, and runs
// of equal extent in consecutive rows merged.
std::vector<PixelRect> MergeCells(const std::vector<uint8_t>& cells, int cols, int rows, int cell, int width,
                                  int height, unsigned kinds) {
    // A run of columns c0 up to but not including c1 that has continued unchanged since row r0.
    struct Open { int c0, c1, r0; };
    std::vector<PixelRect> out;
    std::vector<Open> open, next;
    const auto close = [&](const Open& o, int rowEnd) {
        const int x0 = o.c0 * cell, y0 = o.r0 * cell;
        // The last column and row of cells may reach past the picture, so the far edges are
        // clipped: with cells of 16 and a width of 40, the third column ends at 40 and not 48.
        const int x1 = std::min(o.c1 * cell, width), y1 = std::min(rowEnd * cell, height);
        out.push_back({x0, y0, x1 - x0, y1 - y0});
    };
    // The extra pass at row == rows finds no runs, so it closes whatever is still open at the
    // bottom edge.
    for (int row = 0; row <= rows; ++row) {
        next.clear();
        size_t k = 0;  // open runs are sorted by c0, as are this row's runs
        for (int c = 0; row < rows && c < cols;) {
            if (!((1u << cells[size_t(row) * size_t(cols) + size_t(c)]) & kinds)) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < cols && ((1u << cells[size_t(row) * size_t(cols) + size_t(end)]) & kinds)) ++end;
            while (k < open.size() && open[k].c0 < c) close(open[k++], row);
            // Only a run with the same two ends carries on, keeping its first row. If just the
            // start matches, a new rectangle begins here, and the old one is closed when a later
            // run or the end of the row passes it.
            if (k < open.size() && open[k].c0 == c && open[k].c1 == end) next.push_back(open[k++]);
            else next.push_back({c, end, row});
            c = end;
        }
        while (k < open.size()) close(open[k++], row);
        open.swap(next);
    }
    return out;
}

}  // namespace

// `pitch` counts pixels, not bytes, since it steps a uint32_t pointer. A null or empty picture
// returns the default object.
AlphaCoverage AlphaCoverage::Measure(const uint32_t* pixels, int pitch, int width, int height, int alphaShift,
                                     int cellSize) {
    AlphaCoverage c;
    if (!pixels || width <= 0 || height <= 0) return c;
    c._width = width;
    c._height = height;
    c._cell = std::max(1, cellSize);
    // Rounded up, so that a remainder gets a cell of its own: 40 pixels in cells of 16 make 3
    // columns.
    c._cols = (width + c._cell - 1) / c._cell;
    c._rows = (height + c._cell - 1) / c._cell;
    c._cells.assign(size_t(c._cols) * size_t(c._rows), kEmpty);
    // Per cell of the current row: any alpha above 0, every alpha 255.
    std::vector<uint8_t> any(size_t(c._cols)), all(size_t(c._cols));
    for (int row = 0; row < c._rows; ++row) {
        std::fill(any.begin(), any.end(), 0);
        std::fill(all.begin(), all.end(), 1);
        const int y1 = std::min(height, (row + 1) * c._cell);
        for (int y = row * c._cell; y < y1; ++y) {
            const uint32_t* line = pixels + size_t(y) * size_t(pitch);
            for (int col = 0; col < c._cols; ++col) {
                const int x0 = col * c._cell, x1 = std::min(width, x0 + c._cell);
                // OR and AND over the alphas answer both questions without a branch per pixel: the
                // OR is 0 only if all are 0, and the AND is 255 only if all are 255.
                unsigned orA = 0, andA = 0xff;
                for (int x = x0; x < x1; ++x) {
                    const unsigned a = (line[x] >> alphaShift) & 0xffu;
                    orA |= a;
                    andA &= a;
                }
                any[size_t(col)] |= orA != 0;
                all[size_t(col)] &= andA == 0xff;
            }
        }
        for (int col = 0; col < c._cols; ++col) {
            const uint8_t kind = !any[size_t(col)] ? kEmpty : all[size_t(col)] ? kOpaque : kPartial;
            c._cells[size_t(row) * size_t(c._cols) + size_t(col)] = kind;
            // Cells at the right and bottom edges may be smaller, so the totals count the pixels
            // they really hold.
            const long cellW = std::min(width, (col + 1) * c._cell) - col * c._cell, cellH = y1 - row * c._cell;
            const long pixelsOfCell = cellW * cellH;
            if (kind == kOpaque) c._opaquePixels += pixelsOfCell;
            if (kind == kEmpty) c._emptyPixels += pixelsOfCell;
        }
    }
    c._opaque = MergeCells(c._cells, c._cols, c._rows, c._cell, width, height, 1u << kOpaque);
    c._partial = MergeCells(c._cells, c._cols, c._rows, c._cell, width, height, 1u << kPartial);
    // Merged from the grid again rather than joined from the two lists, so one rectangle can span
    // opaque and partial cells.
    c._visible = MergeCells(c._cells, c._cols, c._rows, c._cell, width, height, (1u << kOpaque) | (1u << kPartial));
    return c;
}

// For a picture whose pixels have not been looked at: calling every cell partial claims neither
// that something is hidden behind it nor that it can be skipped.
AlphaCoverage AlphaCoverage::Unknown(int width, int height, int cellSize) {
    AlphaCoverage c;
    if (width <= 0 || height <= 0) return c;
    c._width = width;
    c._height = height;
    c._cell = std::max(1, cellSize);
    c._cols = (width + c._cell - 1) / c._cell;
    c._rows = (height + c._cell - 1) / c._cell;
    c._cells.assign(size_t(c._cols) * size_t(c._rows), kPartial);
    c._partial = c._visible = {PixelRect{0, 0, width, height}};
    return c;
}

// Answers by whole cells, so it can say false although the pixels of `r` itself are opaque, when
// another pixel of a touched cell is not. An empty rectangle, or one that reaches outside the
// picture, is also false.
bool AlphaCoverage::AllOpaque(const PixelRect& r) const {
    const PixelRect inside = Intersection(r, {0, 0, _width, _height});
    if (inside.IsEmpty() || !(inside == r)) return false;
    // The last pixel is x + w - 1: with cells of 8, x = 8 and w = 8 touch only column 1, as 15 / 8
    // = 1.
    const int c0 = r.x / _cell, c1 = (r.x + r.w - 1) / _cell;
    const int r0 = r.y / _cell, r1 = (r.y + r.h - 1) / _cell;
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col)
            if (CellAt(col, row) != kOpaque) return false;
    return true;
}

PixelRuns PixelRuns::Copy(const uint32_t* pixels, int pitch, int width, int height, int alphaShift) {
    PixelRuns out;
    if (!pixels || width <= 0 || height <= 0) return out;
    out._width = width;
    out._height = height;
    out._rowStart.reserve(size_t(height) + 1);
    const uint32_t amask = 0xffu << alphaShift;
    for (int y = 0; y < height; ++y) {
        // The runs of row y lie from _rowStart[y] up to _rowStart[y + 1]. The entry added after
        // the loop closes the last row, and a row without runs has two equal entries.
        out._rowStart.push_back(uint32_t(out._runs.size()));
        const uint32_t* line = pixels + size_t(y) * size_t(pitch);
        int x = 0;
        while (x < width) {
            while (x < width && !(line[x] & amask)) ++x;
            if (x == width) break;
            const int x0 = x;
            int last = x;  // last visible pixel of the run
            // Short gaps are stored as part of the run instead of splitting it. Were kGap 2, with
            // the last visible pixel at 5, a visible one at 8 would still join (8 - 5 - 1 = 2),
            // but one at 9 would start another run.
            while (x < width && x - last - 1 <= kGap) {  // at most kGap transparent pixels since the last
                if (line[x] & amask) last = x;
                ++x;
            }
            // The run's offset into _pixels is its size before the insert, so the run must be
            // recorded first. Ending at last + 1 drops the transparent tail.
            out._runs.push_back({x0, last + 1, out._pixels.size()});
            out._pixels.insert(out._pixels.end(), line + x0, line + last + 1);
            x = last + 1;
        }
    }
    out._rowStart.push_back(uint32_t(out._runs.size()));
    out._runs.shrink_to_fit();
    out._pixels.shrink_to_fit();
    return out;
}

namespace {

// Rounds down, as the vector versions do; rounding to nearest here would make the pixels at the
// end of a row differ from the rest.
inline uint32_t Div255(uint32_t x) { return x / 255; }

// Source colours are not yet multiplied by their alpha; the destination's are. With no modulation
// (255), red 200 at alpha 128 becomes 200 * 128 / 255 = 100, and over a destination red of 100 it
// gives 100 + 127 * 100 / 255 = 149.
void BlendScalar(const uint32_t* src, uint32_t* dst, int n, bool swap, Modulation m) {
    for (int i = 0; i < n; ++i) {
        const uint32_t s = src[i], d = dst[i];
        uint32_t sR = (s >> 16) & 0xff, sG = (s >> 8) & 0xff, sB = s & 0xff;
        if (swap) std::swap(sR, sB);
        const uint32_t sA = Div255((s >> 24) * m.a);
        // Only a shortcut: with alpha 0 the sums below would give back the destination unchanged.
        if (!sA) continue;
        sR = Div255(Div255(sR * m.r) * sA);
        sG = Div255(Div255(sG * m.g) * sA);
        sB = Div255(Div255(sB * m.b) * sA);
        const uint32_t k = 255 - sA;
        const uint32_t dA = sA + Div255(k * (d >> 24));
        const uint32_t dR = sR + Div255(k * ((d >> 16) & 0xff));
        const uint32_t dG = sG + Div255(k * ((d >> 8) & 0xff));
        const uint32_t dB = sB + Div255(k * (d & 0xff));
        dst[i] = (dA << 24) | (dR << 16) | (dG << 8) | dB;
    }
}

#if defined(__SSE2__)
// x/255 rounded down, for 16-bit lanes holding at most 255·255.
inline __m128i Div255(__m128i x) {
    // Exact over that range without a division: 254 gives 255 >> 8 = 0, 255 gives 256 >> 8 = 1,
    // and 65025 gives 65280 >> 8 = 255, the largest sum, which still fits 16 bits.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Two pixels, as eight 16-bit lanes B G R A B G R A (ARGB8888 byte order).
inline __m128i BlendTwo(__m128i s, __m128i d, __m128i mod, __m128i alphaLanes) {
    // Modulation is divided out before the multiplication by alpha, in the scalar code's order;
    // combining the two would round differently.
    s = Div255(_mm_mullo_epi16(s, mod));
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    // Colour lanes times alpha; the alpha lane times 255, which keeps it.
    const __m128i byAlpha =
        _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, _mm_set1_epi16(255)));
    const __m128i premultiplied = Div255(_mm_mullo_epi16(s, byAlpha));
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return _mm_add_epi16(premultiplied, Div255(_mm_mullo_epi16(d, keep)));
}
#endif

}  // namespace

void BlendModulated(const uint32_t* src, uint32_t* dst, int n, bool swapRedBlue, Modulation m) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The factors follow the byte order of a pixel in memory, blue first, and must not exceed 255
    // or the 16-bit products overflow.
    const __m128i mod = _mm_setr_epi16(m.b, m.g, m.r, m.a, m.b, m.g, m.r, m.a);
    const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
        // Done before the modulation, so that m.r meets the real red.
        if (swapRedBlue) {  // R G B A → B G R A
            slo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
            shi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
        }
        const __m128i lo = BlendTwo(slo, _mm_unpacklo_epi8(d, zero), mod, alphaLanes);
        const __m128i hi = BlendTwo(shi, _mm_unpackhi_epi8(d, zero), mod, alphaLanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // Finishes the up to three pixels left over, or the whole row where there is no SSE2.
    BlendScalar(src + i, dst + i, n - i, swapRedBlue, m);
}

// Does the source half of BlendScalar and stores it for BlendPremultiplied. Every output pixel is
// written, so one that comes to alpha 0 is stored as 0, not skipped.
void PremultiplyModulated(const uint32_t* src, uint32_t* out, int n, bool swapRedBlue, Modulation m) {
    for (int i = 0; i < n; ++i) {
        const uint32_t s = src[i];
        uint32_t sR = (s >> 16) & 0xff, sG = (s >> 8) & 0xff, sB = s & 0xff;
        if (swapRedBlue) std::swap(sR, sB);
        const uint32_t sA = Div255((s >> 24) * m.a);
        sR = Div255(Div255(sR * m.r) * sA);
        sG = Div255(Div255(sG * m.g) * sA);
        sB = Div255(Div255(sB * m.b) * sA);
        out[i] = (sA << 24) | (sR << 16) | (sG << 8) | sB;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// Eight pixels at a time where the processor has AVX2 (the same sums, lane by lane).
__attribute__((target("avx2"))) inline __m256i Div255Avx2(__m256i x) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

// 255 − alpha in every lane of each pixel.
__attribute__((target("avx2"))) inline __m256i KeepAvx2(__m256i x) {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_sub_epi16(_mm256_set1_epi16(255), a);
}

// Returns how many pixels it did, a multiple of 8, and leaves the rest to the caller. It is built
// with AVX2 instructions whatever the rest of the program targets, so HasAvx2 must be asked first.
__attribute__((target("avx2"))) int BlendPremultipliedAvx2(const uint32_t* p, uint32_t* dst, int n) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        // These unpacks work within each 128-bit half, and so does the pack below, so the pixels
        // come back in their order without a permute.
        const __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
        const __m256i lo = _mm256_add_epi16(slo, Div255Avx2(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), KeepAvx2(slo))));
        const __m256i hi = _mm256_add_epi16(shi, Div255Avx2(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), KeepAvx2(shi))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

bool HasAvx2() {
    // The processor is asked once; later calls read the stored answer.
    static const bool has = [] {
        __builtin_cpu_init();  // may run before the constructors that would do it
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

}  // namespace
#endif

// Each stage goes on from the `i` the one before reached: of 15 pixels, AVX2 takes 8, SSE2 4 and
// the scalar loop 3. No colour in `p` may exceed its alpha. Then a sum is at most alpha + (255 -
// alpha) = 255; otherwise the scalar loop would carry into the next channel where the vector code
// saturates.
void BlendPremultiplied(const uint32_t* p, uint32_t* dst, int n) {
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) i = BlendPremultipliedAvx2(p, dst, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
        const __m128i klo = _mm_sub_epi16(
            full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128i khi = _mm_sub_epi16(
            full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128i lo = _mm_add_epi16(slo, Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), klo)));
        const __m128i hi = _mm_add_epi16(shi, Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), khi)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t s = p[i], d = dst[i];
        const uint32_t k = 255 - (s >> 24);
        if (k == 255) continue;  // nothing of it shows
        const uint32_t dA = (s >> 24) + Div255(k * (d >> 24));
        const uint32_t dR = ((s >> 16) & 0xff) + Div255(k * ((d >> 16) & 0xff));
        const uint32_t dG = ((s >> 8) & 0xff) + Div255(k * ((d >> 8) & 0xff));
        const uint32_t dB = (s & 0xff) + Div255(k * (d & 0xff));
        dst[i] = (dA << 24) | (dR << 16) | (dG << 8) | dB;
    }
}

}  // namespace engine
