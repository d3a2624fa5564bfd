/*
 * Turns a label's marked-up text into a bitmap, or into just its fitted font size or its
 * measurements. Tags are first parsed into styled spans; a layout pass then splits these into
 * words, wraps them and places the lines for one font size. Best fit repeats that whole layout at
 * different sizes, and drawing uses the chosen size to render glyph runs and blend them into one
 * surface. These steps share one cache of open fonts, which the public calls trim before they
 * start work. SDL_ttf has to be running before a font is opened, and the fonts have to be closed
 * before it is shut down.
 */
#include "engine/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Utf8.h"

namespace engine {

namespace {

constexpr int kDefaultFontSize = 14;  // a label's size when it is given none
constexpr size_t kFontCapacity = 64;  // open TTF_Font instances kept
// Font() clamps to this, so text asked for at a larger pixel size is laid out and drawn at 800.
constexpr int kMaxPixelSize = 800;
// Limit for either side of the finished bitmap; beyond it Draw returns an image without a surface.
constexpr int kMaxBitmap = 8192;

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters for UTF-8 bytes above 0x7F: where char is signed they would be negative,
    // which std::tolower does not accept.
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Removes one pair of matching quotes. The length check keeps a lone quote character from counting
// as both the opening and the closing one.
std::string Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Accepts #rgb, #rgba, #rrggbb, #rrggbbaa or a name from the table, in either case and optionally
// quoted. An empty result makes ParseRichText show the tag as plain text.
std::optional<Color> ParseTagColor(std::string_view raw) {
    const std::string v = Lower(Unquote(raw));
    if (!v.empty() && v[0] == '#') {
        const std::string hex = v.substr(1);
        if (hex.size() != 6 && hex.size() != 8 && hex.size() != 3 && hex.size() != 4) return std::nullopt;
        // With the length and the digits both checked, the std::stoi calls below cannot throw.
        if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
        auto channel = [&](int k) -> float {
            if (hex.size() <= 4) {
                // A short-form digit stands for itself doubled, which is the same as multiplying
                // by 17: 'f' gives 15 * 17 = 255 and '8' gives 136, or 0x88.
                const int d = std::stoi(hex.substr(size_t(k), 1), nullptr, 16);
                return float(d * 17) / 255.0f;
            }
            return float(std::stoi(hex.substr(size_t(k) * 2, 2), nullptr, 16)) / 255.0f;
        };
        Color c{channel(0), channel(1), channel(2), 1.0f};
        if (hex.size() == 8 || hex.size() == 4) c.a = channel(3);
        return c;
    }
    // Keys must be lower case, since the value looked up has been lowered.
    static const std::map<std::string, Color> names = {
        {"aqua", {0, 1, 1, 1}},           {"cyan", {0, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},          {"blue", {0, 0, 1, 1}},
        {"brown", {165 / 255.f, 42 / 255.f, 42 / 255.f, 1}},
        {"darkblue", {0, 0, 160 / 255.f, 1}},
        {"fuchsia", {1, 0, 1, 1}},        {"magenta", {1, 0, 1, 1}},
        {"green", {0, 128 / 255.f, 0, 1}},
        {"grey", {128 / 255.f, 128 / 255.f, 128 / 255.f, 1}},
        {"gray", {128 / 255.f, 128 / 255.f, 128 / 255.f, 1}},
        {"lightblue", {173 / 255.f, 216 / 255.f, 230 / 255.f, 1}},
        {"lime", {0, 1, 0, 1}},           {"maroon", {128 / 255.f, 0, 0, 1}},
        {"navy", {0, 0, 128 / 255.f, 1}}, {"olive", {128 / 255.f, 128 / 255.f, 0, 1}},
        {"orange", {1, 165 / 255.f, 0, 1}},
        {"purple", {128 / 255.f, 0, 128 / 255.f, 1}},
        {"red", {1, 0, 0, 1}},
        {"silver", {192 / 255.f, 192 / 255.f, 192 / 255.f, 1}},
        {"teal", {0, 128 / 255.f, 128 / 255.f, 1}},
        {"white", {1, 1, 1, 1}},          {"yellow", {1, 1, 0, 1}},
    };
    auto it = names.find(v);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

std::optional<float> ParseTagSize(std::string_view raw) {
    const std::string v = Unquote(raw);
    if (v.empty()) return std::nullopt;
    char* end = nullptr;
    const float n = std::strtof(v.c_str(), &end);
    // The whole value must be a number, so "20px" is refused. Writing !(n > 0) rejects NaN along
    // with zero and negatives, and the upper bound also rejects infinity.
    if (end == v.c_str() || *end != '\0' || !(n > 0) || n > 10000) return std::nullopt;
    return n;
}

}  // namespace

// Walks the text once, gathering characters in current and closing a span at each understood tag.
// Size and colour are stacks, bold and italic are counters, and all four are independent, so tags
// of different kinds may close in any order. "a<b>c" gives "a" in normal weight and "c" in bold.
std::vector<TextSpan> ParseRichText(std::string_view text, float baseSize, Color baseColor) {
    // The base values at the bottom of both stacks are never popped, because closing tags require
    // more than one entry; back() is therefore valid throughout.
    std::vector<float> sizes{baseSize};
    std::vector<Color> colors{baseColor};
    int bold = 0, italic = 0;
    std::vector<TextSpan> spans;
    std::string current;

    auto style = [&] {
        return TextSpan{"", sizes.back(), colors.back(), bold > 0, italic > 0};
    };
    TextSpan curStyle = style();
    // Has to run before a tag changes the stacks or counters, so that the text gathered so far
    // keeps the style it was read under. The caller then takes curStyle again to pick up the
    // change. With nothing gathered no span is added, so adjacent tags leave no empty spans.
    auto flush = [&] {
        if (!current.empty()) {
            curStyle.text = std::move(current);
            spans.push_back(std::move(curStyle));
            current.clear();
        }
        curStyle = style();
    };

    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(i + 1, close - i - 1);
                // Lowering keeps the byte length, so offsets found in lower also hold in tag, from
                // which the values are cut.
                const std::string lower = Lower(tag);
                bool taken = true;
                if (lower.rfind("size=", 0) == 0) {
                    if (auto n = ParseTagSize(tag.substr(5))) { flush(); sizes.push_back(*n); curStyle = style(); }
                    else taken = false;
                } else if (lower == "/size" && sizes.size() > 1) {
                    flush(); sizes.pop_back(); curStyle = style();
                } else if (lower.rfind("color=", 0) == 0) {
                    if (auto c = ParseTagColor(tag.substr(6))) { flush(); colors.push_back(*c); curStyle = style(); }
                    else taken = false;
                } else if (lower == "/color" && colors.size() > 1) {
                    flush(); colors.pop_back(); curStyle = style();
                } else if (lower == "b") {
                    flush(); ++bold; curStyle = style();
                } else if (lower == "/b" && bold > 0) {
                    flush(); --bold; curStyle = style();
                } else if (lower == "i") {
                    flush(); ++italic; curStyle = style();
                } else if (lower == "/i" && italic > 0) {
                    flush(); --italic; curStyle = style();
                } else {
                    // Unknown tags, bad values and closing tags with nothing open stay as text.
                    // Only the '<' is consumed, so a real tag further in is still found: "<x<b>"
                    // shows "<x" and then turns bold.
                    taken = false;
                }
                if (taken) { i = close + 1; continue; }
            }
        }
        current += text[i];
        ++i;
    }
    flush();
    return spans;
}

// ---------------------------------------------------------------------------------
// Fonts and layout

struct TextEngine::Impl {
    struct Face {
        std::string path;
        std::string bytes;  // kept for as long as fonts read from it
    };
    // SDL_ttf keeps size, outline and style as state of the font object, so each combination gets
    // an instance of its own instead of one being switched back and forth.
    struct FontKey {
        int face, px, outline, style;
        bool operator<(const FontKey& o) const {
            return std::tie(face, px, outline, style) < std::tie(o.face, o.px, o.outline, o.style);
        }
    };
    // A null font records an attempt that failed, so the open is not retried while the entry stays
    // cached. The iterator points at this entry's node in the lru list.
    struct OpenFont {
        TTF_Font* font = nullptr;
        std::list<FontKey>::iterator lru;
    };

    std::vector<std::unique_ptr<Face>> faces;  // fonts read from these bytes: never moved
    std::map<std::string, int> faceByPath;
    std::map<FontKey, OpenFont> fonts;
    std::list<FontKey> lru;  // front = most recently used
    // Answers of Provides(). They depend on the face and not on an open font, so they stay valid
    // when fonts are closed.
    std::unordered_map<uint64_t, bool> provided;
    std::set<std::string> logged;

    // The fonts are closed in the destructor body, while the face bytes they read from still
    // exist; members are destroyed only afterwards.
    ~Impl() { Clear(); }

    void Clear() {
        for (auto& [k, f] : fonts)
            if (f.font) TTF_CloseFont(f.font);
        fonts.clear();
        lru.clear();
    }

    void LogOnce(const std::string& line) {
        if (logged.insert(line).second) Log(LogLevel::Warning, line);
    }

    // Face index for a path; -1 when the file cannot be read.
    int FaceFor(const std::string& path) {
        if (auto it = faceByPath.find(path); it != faceByPath.end()) return it->second;
        auto f = std::make_unique<Face>(Face{path, Resources::FileBytes(path)});
        int index = -1;
        // An empty file is treated like one that cannot be read. The -1 is remembered below as
        // well, so a bad path is read just once.
        if (!f->bytes.empty()) {
            index = int(faces.size());
            faces.push_back(std::move(f));
        }
        faceByPath.emplace(path, index);
        return index;
    }

    int Fallback() { return FaceFor(Resources::FallbackFontPath().string()); }

    // The face a label starts from, with the limits its font resource sets. The face can still be
    // -1 if the fallback cannot be read either.
    struct Primary {
        int face = -1;
        float sizeScale = 1.0f;
        std::vector<uint32_t> own;  // sorted; empty = all the face has
    };
    // Uses the named font resource if its file can be read. Otherwise it returns the fallback face
    // with a scale of 1 and no character list; only an unreadable file is logged, not an unknown
    // name.
    Primary PrimaryFor(const std::string& fontName) {
        Primary p;
        if (auto info = Resources::Font(fontName)) {
            p.face = FaceFor(info->path.string());
            if (p.face >= 0) {
                p.sizeScale = info->sizeScale > 0 ? info->sizeScale : 1.0f;
                for (size_t i = 0; i < info->ownCharacters.size();) p.own.push_back(NextCodePoint(info->ownCharacters, i));
                // Build looks characters up with a binary search, which needs this order.
                std::sort(p.own.begin(), p.own.end());
                return p;
            }
            LogOnce("font " + fontName + ": cannot read " + info->path.string());
        }
        p.face = Fallback();
        return p;
    }

    // Fonts are only closed here, between layouts, so that none vanishes mid-layout.
    void Trim() {
        // The capacity is a soft limit: one call may open more fonts than this, and the surplus is
        // closed, least recently used first, when the next call starts.
        while (fonts.size() > kFontCapacity && !lru.empty()) {
            auto it = fonts.find(lru.back());
            if (it != fonts.end()) {
                if (it->second.font) TTF_CloseFont(it->second.font);
                fonts.erase(it);
            }
            lru.pop_back();
        }
    }

    // Returns the cached instance or opens a new one; null if the face is invalid or does not
    // open. The cache owns the font, so callers must not close it.
    TTF_Font* Font(int face, int px, int outline = 0, int style = TTF_STYLE_NORMAL) {
        if (face < 0) return nullptr;
        // Clamped before the key is built, so that all oversized requests share one entry instead
        // of opening identical fonts.
        px = std::clamp(px, 1, kMaxPixelSize);
        const FontKey key{face, px, outline, style};
        if (auto it = fonts.find(key); it != fonts.end()) {
            // Splicing relinks the node without invalidating iterators, so the one stored in the
            // entry remains correct.
            lru.splice(lru.begin(), lru, it->second.lru);
            return it->second.font;
        }
        const Face& f = *faces[size_t(face)];
        // The stream reads straight from the face's bytes without copying them. The 1 passed below
        // hands the stream to SDL_ttf, which closes it even if the open fails.
        SDL_RWops* rw = SDL_RWFromConstMem(f.bytes.data(), int(f.bytes.size()));
        TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
        if (!font) {
            LogOnce("font " + f.path + ": " + TTF_GetError());
        } else {
            if (style != TTF_STYLE_NORMAL) TTF_SetFontStyle(font, style);
            if (outline > 0) TTF_SetFontOutline(font, outline);
        }
        lru.push_front(key);
        fonts.emplace(key, OpenFont{font, lru.begin()});
        return font;
    }

    bool Provides(int face, uint32_t cp) {
        // Face in the upper half, code point in the lower: face 1 with U+0041 becomes 0x100000041.
        const uint64_t key = (uint64_t(uint32_t(face)) << 32) | cp;
        if (auto it = provided.find(key); it != provided.end()) return it->second;
        // Which glyphs a face has does not depend on its size, so any one size will do for the
        // question.
        TTF_Font* font = Font(face, 16);
        const bool has = font && TTF_GlyphIsProvided32(font, cp) != 0;
        provided.emplace(key, has);
        return has;
    }

    // ---- layout ----
    struct Seg {
        int face = 0, px = 0, style = 0;
        Color color;
        std::string text;
        int x = 0, width = 0;
        bool SameStyle(const Seg& o) const {
            return face == o.face && px == o.px && style == o.style && color == o.color;
        }
    };
    // A word or a run of spaces, the unit of wrapping. A word whose style changes midway has
    // several segments but is still not split.
    struct Token {
        std::vector<Seg> segs;
        bool space = false;
        int width = 0;
    };
    // Sizes are in pixels; top is the distance from the top of the text block, not of the box.
    struct Line {
        std::vector<Seg> segs;
        int width = 0, ascent = 0, descent = 0, skip = 0, top = 0;
    };
    // A box side of 0 means no limit in that direction. empty stays true when there is no segment
    // to draw, even though blank lines still give the layout a height.
    struct Layout {
        std::vector<Line> lines;
        int width = 0, height = 0;
        int boxW = 0, boxH = 0;
        bool fits = true;
        bool empty = true;
    };

    int SegWidth(const Seg& s) {
        TTF_Font* font = Font(s.face, s.px, 0, s.style);
        int w = 0, h = 0;
        if (font && !s.text.empty()) TTF_SizeUTF8(font, s.text.c_str(), &w, &h);
        return w;
    }

    static int BaseSize(const Label& label) { return label.fontSize > 0 ? label.fontSize : kDefaultFontSize; }

    // Lays out the label at one font size and is the single source of wrapping and measurements
    // for Fit, Draw and Measure. Text becomes logical lines of tokens, tokens are measured and
    // distributed over wrapped lines, and the lines then get their metrics and positions.
    Layout Build(const Label& label, float ppu, int fontSize) {
        Layout out;
        const int base = BaseSize(label);
        // Scales sizes set by tags along with the label's own. With a base of 20 and a fitted size
        // of 10, k is 0.5, so <size=40> at 1.5 pixels per unit comes to 30 pixels.
        const float k = float(fontSize) / float(base);
        const Primary primaryFont = PrimaryFor(label.font);
        const int primary = primaryFont.face;
        const int fallback = Fallback();
        out.boxW = int(std::lround(std::max(0.0f, label.size.x) * ppu));
        out.boxH = int(std::lround(std::max(0.0f, label.size.y) * ppu));
        if (primary < 0) {
            LogOnce("text: no font can be opened for " + label.font);
            return out;
        }
        Color baseColor = label.color;
        baseColor.a = 1.0f;
        const auto spans = ParseRichText(label.text, float(base), baseColor);
        const int basePx = std::max(1, int(std::lround(float(fontSize) * ppu * primaryFont.sizeScale)));
        // A character list narrows the face: a glyph that is in the file but not in the list is
        // taken from the fallback face if that has it.
        auto ownedByPrimary = [&](uint32_t cp) {
            if (primaryFont.own.empty()) return Provides(primary, cp);
            return std::binary_search(primaryFont.own.begin(), primaryFont.own.end(), cp) && Provides(primary, cp);
        };

        // Logical lines of tokens (words and runs of spaces), each a list of segments.
        std::vector<std::vector<Token>> logical(1);
        auto addCodepoint = [&](uint32_t cp, const TextSpan& span) {
            // Ideographic and no-break spaces count as spaces too, so a line may wrap at them; the
            // no-break space is stored as a plain one.
            const bool space = cp == ' ' || cp == 0x3000 || cp == 0xA0;
            int face = primary;
            // Spaces stay in the primary face, as does a character that neither face has.
            if (!space && !ownedByPrimary(cp) && fallback >= 0 && Provides(fallback, cp)) face = fallback;
            // The scale belongs to the primary font alone, so fallback glyphs are sized without
            // it.
            const float faceScale = face == primary ? primaryFont.sizeScale : 1.0f;
            const int px = std::max(1, int(std::lround(span.size * k * ppu * faceScale)));
            const int style = (span.bold ? TTF_STYLE_BOLD : 0) | (span.italic ? TTF_STYLE_ITALIC : 0);
            auto& tokens = logical.back();
            // A new token starts only where text changes between word and space. Tokens run on
            // across spans, so "ab<b>cd</b>" is one word of two segments and cannot be broken at
            // the tag.
            if (tokens.empty() || tokens.back().space != space) tokens.push_back(Token{{}, space, 0});
            auto& segs = tokens.back().segs;
            Seg seg{face, px, style, span.color, "", 0, 0};
            if (segs.empty() || !segs.back().SameStyle(seg)) segs.push_back(seg);
            AppendUtf8(segs.back().text, cp == 0xA0 ? ' ' : cp);
        };
        for (const auto& span : spans) {
            size_t i = 0;
            while (i < span.text.size()) {
                uint32_t cp = NextCodePoint(span.text, i);
                // Dropping this makes "\r\n" a single line break.
                if (cp == '\r') continue;
                if (cp == '\n') { logical.emplace_back(); continue; }
                if (cp == '\t') cp = ' ';
                if (cp < 0x20) continue;
                addCodepoint(cp, span);
            }
        }

        // Measure tokens, then fill lines, wrapping at spaces when a box width is set.
        for (auto& tokens : logical) {
            for (auto& t : tokens) {
                t.width = 0;
                for (auto& s : t.segs) { s.width = SegWidth(s); t.width += s.width; }
            }
            // Holds pointers into tokens, which must not grow or be reordered from here until the
            // lines are assembled.
            std::vector<std::vector<const Token*>> lines(1);
            int width = 0;
            for (const auto& t : tokens) {
                // Breaks only before a word, and only if something precedes it, so a word wider
                // than the box stays whole on a line of its own. In a box of 100, a line at 70
                // followed by a word of 40 reaches 110 and wraps.
                if (out.boxW > 0 && !t.space && width > 0 && width + t.width > out.boxW) {
                    while (!lines.back().empty() && lines.back().back()->space) lines.back().pop_back();
                    lines.emplace_back();
                    width = 0;
                }
                if (t.space && lines.back().empty() && lines.size() > 1) continue;  // no leading space on a wrapped line
                lines.back().push_back(&t);
                width += t.width;
            }
            for (auto& toks : lines) {
                Line line;
                for (const Token* t : toks)
                    for (const Seg& s : t->segs) {
                        // Joins neighbours of equal style, so that words and the spaces between
                        // them are measured and rendered as one string.
                        if (!line.segs.empty() && line.segs.back().SameStyle(s)) line.segs.back().text += s.text;
                        else line.segs.push_back(s);
                    }
                out.lines.push_back(std::move(line));
            }
        }

        // Metrics and positions.
        int y = 0;
        for (size_t li = 0; li < out.lines.size(); ++li) {
            Line& line = out.lines[li];
            int x = 0;
            for (auto& s : line.segs) {
                // Measured again because the joined text can differ in width from the sum of its
                // tokens, for example through kerning.
                s.width = SegWidth(s);
                s.x = x;
                x += s.width;
                if (TTF_Font* f = Font(s.face, s.px, 0, s.style)) {
                    line.ascent = std::max(line.ascent, TTF_FontAscent(f));
                    // SDL_ttf reports the descent as a negative number, hence the sign change.
                    line.descent = std::max(line.descent, -TTF_FontDescent(f));
                    line.skip = std::max(line.skip, TTF_FontLineSkip(f));
                }
                out.empty = false;
            }
            // A blank line has no font of its own and takes its height from the label's base font;
            // without this, consecutive line breaks would collapse.
            if (line.segs.empty()) {
                if (TTF_Font* f = Font(primary, basePx)) {
                    line.ascent = TTF_FontAscent(f);
                    line.descent = -TTF_FontDescent(f);
                    line.skip = TTF_FontLineSkip(f);
                }
            }
            line.width = x;
            line.top = y;
            out.width = std::max(out.width, x);
            // Line spacing applies between lines only, and the last line adds just its ascent and
            // descent. Two lines with skip 20, ascent 15, descent 4 and spacing 1.5 put the second
            // at 30 and give a height of 49.
            if (li + 1 < out.lines.size()) y += int(std::lround(float(line.skip) * label.lineSpacing));
            else out.height = y + line.ascent + line.descent;
        }
        // One pixel of excess still counts as fitting: for a box 200 wide, 201 fits and 202 does
        // not.
        out.fits = (out.boxW <= 0 || out.width <= out.boxW + 1) && (out.boxH <= 0 || out.height <= out.boxH + 1);
        return out;
    }

    // Returns the label's size unless best fit is on. Each size tried costs a full Build, so the
    // largest is tried first and the rest is a binary search.
    int Fit(const Label& label, float ppu) {
        const int base = BaseSize(label);
        if (!label.bestFit) return base;
        int hi = label.bestFitMax > 0 ? std::min(base, label.bestFitMax) : base;
        // Keeps hi at 1 or more, which std::clamp below needs for a valid range.
        hi = std::max(hi, 1);
        if (Build(label, ppu, hi).fits) return hi;
        // Largest size that fits, searched first down to bestFitMin, then below it.
        int lo = std::clamp(label.bestFitMin, 1, hi);
        // Even the minimum is too big, so the search moves to the sizes beneath it. If size 1 does
        // not fit either, 1 is returned all the same.
        if (!Build(label, ppu, lo).fits) {
            hi = lo;
            lo = 1;
            if (!Build(label, ppu, lo).fits) return lo;
        }
        // With lo 10, hi 20 and 16 the largest that fits, it tries 15 (fits), 17 (does not) and 16
        // (fits), then stops. Only sizes that passed become lo, so the result is one that was
        // checked.
        while (hi - lo > 1) {  // Build(lo) fits, Build(hi) does not
            const int mid = (lo + hi) / 2;
            if (Build(label, ppu, mid).fits) lo = mid;
            else hi = mid;
        }
        return lo;
    }

    // Blends a glyph bitmap onto dst, which must be ARGB8888. Only the alpha of src is used, as
    // coverage; the colour comes from c. Pixels outside dst are skipped, and src still belongs to
    // the caller.
    static void Composite(SDL_Surface* dst, SDL_Surface* src, int dx, int dy, Color c) {
        SDL_Surface* conv = src;
        if (src->format->format != SDL_PIXELFORMAT_ARGB8888)
            conv = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!conv) return;
        const float cr = std::clamp(c.r, 0.f, 1.f), cg = std::clamp(c.g, 0.f, 1.f),
                    cb = std::clamp(c.b, 0.f, 1.f), ca = std::clamp(c.a, 0.f, 1.f);
        for (int y = 0; y < conv->h; ++y) {
            const int ty = y + dy;
            if (ty < 0 || ty >= dst->h) continue;
            const auto* srow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
            auto* drow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + ty * dst->pitch);
            for (int x = 0; x < conv->w; ++x) {
                const int tx = x + dx;
                if (tx < 0 || tx >= dst->w) continue;
                const float sa = float(srow[x] >> 24) / 255.0f * ca;
                // Besides saving work, this keeps oa above zero for the division in mix.
                if (sa <= 0.0f) continue;
                const uint32_t d = drow[tx];
                const float da = float(d >> 24) / 255.0f;
                // Source-over blending for straight alpha: colours are weighted by alpha and
                // divided by the result. With sa and da both 0.5, oa is 0.75 and wd is 0.25, so
                // the new colour has a share of two thirds.
                const float oa = sa + da * (1.0f - sa);
                const float wd = da * (1.0f - sa);
                auto mix = [&](float s, int shift) {
                    const float dv = float((d >> shift) & 0xFF) / 255.0f;
                    return uint32_t(std::lround(std::clamp((s * sa + dv * wd) / oa, 0.f, 1.f) * 255.0f));
                };
                drow[tx] = (uint32_t(std::lround(oa * 255.0f)) << 24) | (mix(cr, 16) << 16) | (mix(cg, 8) << 8) | mix(cb, 0);
            }
        }
        // Frees only the converted copy made here.
        if (conv != src) SDL_FreeSurface(conv);
    }

    // Fits and lays out the label, renders every segment to its own surface while tracking the
    // total bounds, then blends them all into one bitmap of just that size. On a blank layout it
    // returns early with the font size and fits set but no surface.
    TextImage Draw(const Label& label, float ppu) {
        TextImage image;
        image.fontSize = Fit(label, ppu);
        Layout layout = Build(label, ppu, image.fontSize);
        image.fits = layout.fits;
        if (layout.empty) return image;

        int outline = 0;
        if (label.outline) {
            // The larger of the two distances sets one thickness for all sides, at least a pixel:
            // (1, -2) at 1.5 pixels per unit gives 3.
            const float d = std::max(std::fabs(label.outline->distance.x), std::fabs(label.outline->distance.y));
            if (d > 0) outline = std::max(1, int(std::lround(d * ppu)));
        }

        struct Piece { SDL_Surface* surface; int x, y; Color color; };
        std::vector<Piece> outlines, fills;
        // Anchors are numbered row by row, three to a row: 7 gives column 1 and row 2, the middle
        // of the bottom edge.
        const int col = int(label.anchor) % 3, row = int(label.anchor) / 3;
        const float blockTop = row == 0 ? 0.0f : row == 1 ? float(layout.boxH - layout.height) / 2.0f
                                                           : float(layout.boxH - layout.height);
        const SDL_Color white{255, 255, 255, 255};
        // Bounds in pixels from the box's top left corner. They can be negative, since outlines
        // and oversized text reach past the box.
        int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
        auto grow = [&](int x, int y, SDL_Surface* s) {
            minX = std::min(minX, x); minY = std::min(minY, y);
            maxX = std::max(maxX, x + s->w); maxY = std::max(maxY, y + s->h);
        };
        for (const Line& line : layout.lines) {
            const float lx = col == 0 ? 0.0f : col == 1 ? float(layout.boxW - line.width) / 2.0f
                                                        : float(layout.boxW - line.width);
            // Rounds halves upward for negative offsets too, so -2.5 becomes -2, where std::lround
            // would give -3.
            const int x0 = int(std::floor(lx + 0.5f));
            const int top = int(std::floor(blockTop + 0.5f)) + line.top;
            for (const Seg& s : line.segs) {
                TTF_Font* font = Font(s.face, s.px, 0, s.style);
                if (!font) continue;
                // Puts all segments on one baseline: in a line with ascent 30, a font with ascent
                // 18 starts 12 pixels lower.
                const int y = top + line.ascent - TTF_FontAscent(font);
                if (outline > 0) {
                    if (TTF_Font* of = Font(s.face, s.px, outline, s.style)) {
                        if (SDL_Surface* os = TTF_RenderUTF8_Blended(of, s.text.c_str(), white)) {
                            // An outlined glyph bitmap is larger by the outline on every side, so
                            // it moves up and left by that much to stay centred on its fill.
                            outlines.push_back({os, x0 + s.x - outline, y - outline, label.outline->color});
                            grow(x0 + s.x - outline, y - outline, os);
                        }
                    }
                }
                if (SDL_Surface* fs = TTF_RenderUTF8_Blended(font, s.text.c_str(), white)) {
                    fills.push_back({fs, x0 + s.x, y, s.color});
                    grow(x0 + s.x, y, fs);
                }
            }
        }
        if (!fills.empty() && maxX > minX && maxY > minY && maxX - minX <= kMaxBitmap && maxY - minY <= kMaxBitmap) {
            image.surface = SDL_CreateRGBSurfaceWithFormat(0, maxX - minX, maxY - minY, 32, SDL_PIXELFORMAT_ARGB8888);
            if (image.surface) {
                SDL_FillRect(image.surface, nullptr, 0);
                // All outlines go down before the first fill; otherwise the outline of one segment
                // could cover the letters of the one before it.
                for (const auto& p : outlines) Composite(image.surface, p.surface, p.x - minX, p.y - minY, p.color);
                for (const auto& p : fills) Composite(image.surface, p.surface, p.x - minX, p.y - minY, p.color);
                // Moves the origin from the box's corner to its centre: minX of -2 in a box 100
                // wide gives -52.
                image.left = float(minX) - float(layout.boxW) / 2.0f;
                image.top = float(minY) - float(layout.boxH) / 2.0f;
            }
        }
        // The pieces are released here whether or not a bitmap was created.
        for (auto& p : outlines) SDL_FreeSurface(p.surface);
        for (auto& p : fills) SDL_FreeSurface(p.surface);
        return image;
    }
};

TextEngine& TextEngine::Get() {
    static TextEngine engine;
    return engine;
}

TextEngine::TextEngine() : _impl(std::make_unique<Impl>()) {
    // On failure _ready stays false, and the public calls return empty results or the unfitted
    // size without touching a font.
    if (TTF_Init() != 0) {
        Log(LogLevel::Warning, std::string("text: SDL_ttf cannot start: ") + TTF_GetError());
        return;
    }
    _ready = true;
}

TextEngine::~TextEngine() {
    // Closes the cached fonts while SDL_ttf is still running, so this has to come before TTF_Quit.
    _impl.reset();
    if (_ready) TTF_Quit();
}

TextImage TextEngine::Render(const Label& label, float pixelsPerUnit) {
    // The negated comparison also turns away NaN.
    if (!_ready || !(pixelsPerUnit > 0)) return {};
    _impl->Trim();
    return _impl->Draw(label, pixelsPerUnit);
}

int TextEngine::FittedSize(const Label& label, float pixelsPerUnit) {
    if (!_ready || !(pixelsPerUnit > 0)) return Impl::BaseSize(label);
    _impl->Trim();
    return _impl->Fit(label, pixelsPerUnit);
}

Vec2 TextEngine::Measure(const Label& label, float pixelsPerUnit) {
    if (!_ready || !(pixelsPerUnit > 0)) return {};
    _impl->Trim();
    // Measured in pixels at the fitted size, then divided back into design units, so the result
    // carries the pixel rounding of this scale.
    const auto layout = _impl->Build(label, pixelsPerUnit, _impl->Fit(label, pixelsPerUnit));
    return {float(layout.width) / pixelsPerUnit, float(layout.height) / pixelsPerUnit};
}

}  // namespace engine
