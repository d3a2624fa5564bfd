#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// A rectangle of pixels, x right and y down from the top-left corner.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool IsEmpty() const { return w <= 0 || h <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// The part of a that lies in b (empty when they do not meet).
PixelRect Intersection(const PixelRect& a, const PixelRect& b);
// Appends to out the parts of a outside b: none when b holds a, a itself when they do not
// meet, else up to four rectangles (the rows above and below b, then the columns beside it)
// that do not overlap and together cover exactly a without b.
void AppendDifference(const PixelRect& a, const PixelRect& b, std::vector<PixelRect>& out);

// Which parts of a bitmap show, found once when the bitmap is made so that drawing can
// leave out what is fully transparent and copy what is fully opaque without blending.
//
// The bitmap is cut into square cells (the last column and row may be narrower); each
// cell is empty (every alpha 0), opaque (every alpha 255) or partial. Neighbouring cells
// of a kind are merged into rectangles: runs along each row of cells, and runs of equal
// extent in consecutive rows into one. The rectangles of one list never overlap, and
// together they cover exactly the cells of their kind.
class AlphaCoverage {
public:
    enum Cell : uint8_t { kEmpty = 0, kOpaque = 1, kPartial = 2 };

    AlphaCoverage() = default;
    // Pixel (x, y) is pixels[y * pitch + x] (pitch counted in pixels); its alpha is the
    // byte at alphaShift. cellSize is clamped to at least 1.
    static AlphaCoverage Measure(const uint32_t* pixels, int pitch, int width, int height, int alphaShift,
                                 int cellSize);
    // For a bitmap whose pixels are not known: every cell partial, so nothing is left
    // out and nothing is copied without blending.
    static AlphaCoverage Unknown(int width, int height, int cellSize);

    int width() const { return _width; }
    int height() const { return _height; }
    int cellSize() const { return _cell; }
    Cell CellAt(int col, int row) const { return Cell(_cells[size_t(row) * size_t(_cols) + size_t(col)]); }
    int columns() const { return _cols; }
    int rows() const { return _rows; }

    bool IsEmpty() const { return _opaque.empty() && _partial.empty(); }
    bool IsOpaque() const {
        return _width > 0 && _height > 0 && _partial.empty() && _opaquePixels == long(_width) * _height;
    }
    long opaquePixels() const { return _opaquePixels; }  // pixels of the opaque cells
    long emptyPixels() const { return _emptyPixels; }    // pixels of the empty cells
    // Every pixel of r is opaque, judged by the cells r touches (so a partial cell
    // answers no even when the part of it inside r is opaque). False for an empty r.
    bool AllOpaque(const PixelRect& r) const;

    const std::vector<PixelRect>& opaque() const { return _opaque; }    // the opaque cells
    const std::vector<PixelRect>& partial() const { return _partial; }  // the partial cells
    const std::vector<PixelRect>& visible() const { return _visible; }  // opaque and partial together

private:
    int _width = 0, _height = 0, _cell = 1, _cols = 0, _rows = 0;
    long _opaquePixels = 0, _emptyPixels = 0;
    std::vector<uint8_t> _cells;
    std::vector<PixelRect> _opaque, _partial, _visible;
};

// The pixels of a bitmap that are not fully transparent, kept row by row as runs (gaps
// of up to kGap transparent pixels are kept inside a run), for blending by hand.
class PixelRuns {
public:
    static constexpr int kGap = 4;
    struct Run {
        int x0, x1;       // columns [x0, x1)
        size_t offset;    // of pixel x0 in pixels()
    };

    PixelRuns() = default;
    // Layout as for AlphaCoverage::Measure.
    static PixelRuns Copy(const uint32_t* pixels, int pitch, int width, int height, int alphaShift);

    int width() const { return _width; }
    int height() const { return _height; }
    bool IsEmpty() const { return _runs.empty(); }
    // Runs of row y, left to right.
    const Run* RowBegin(int y) const { return _runs.data() + _rowStart[size_t(y)]; }
    const Run* RowEnd(int y) const { return _runs.data() + _rowStart[size_t(y) + 1]; }
    const uint32_t* pixels() const { return _pixels.data(); }
    size_t pixelCount() const { return _pixels.size(); }
    size_t bytes() const { return _pixels.size() * 4 + _runs.size() * sizeof(Run) + _rowStart.size() * 4; }

private:
    int _width = 0, _height = 0;
    std::vector<uint32_t> _rowStart;  // height + 1 entries
    std::vector<Run> _runs;
    std::vector<uint32_t> _pixels;
};

// Colour and alpha a bitmap is multiplied by when drawn, 255 = unchanged.
struct Modulation {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Blends n pixels of src over dst (ARGB8888) the way SDL's software blitter blends a
// modulated bitmap, to the bit: per channel, with x/255 rounding down at each step,
//   alpha  = srcA·mod.a/255,   colour = (src·mod/255)·alpha/255,
//   dst    = colour + (255 − alpha)·dst/255, likewise dst alpha = alpha + (255 − alpha)·dstA/255.
// src is ARGB8888, or ABGR8888 when swapRedBlue.
void BlendModulated(const uint32_t* src, uint32_t* dst, int n, bool swapRedBlue, Modulation mod);

// The part of BlendModulated that does not depend on dst, done once: src modulated and
// multiplied by its alpha, as ARGB8888 (alpha, colour·alpha). A bitmap drawn again and again
// under one modulation keeps these and blends them with BlendPremultiplied.
void PremultiplyModulated(const uint32_t* src, uint32_t* out, int n, bool swapRedBlue, Modulation mod);
// dst = p + (255 − p's alpha)·dst/255 per channel, x/255 rounding down: with p made by
// PremultiplyModulated, to the bit what BlendModulated does with its src.
void BlendPremultiplied(const uint32_t* p, uint32_t* dst, int n);

}  // namespace engine
