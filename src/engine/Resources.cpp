#include "engine/Resources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "engine/BuildSettings.h"
#include "engine/Log.h"
#include "engine/PngFile.h"

#include <SDL_filesystem.h>
#include <SDL_stdinc.h>

namespace engine {

namespace fs = std::filesystem;

namespace {

struct Cache {
    fs::path root;  // empty = not chosen by SetRoot
    std::optional<fs::path> found;  // the folder FindRoot chose for this program, once
    std::unordered_map<std::string, std::optional<fs::path>> pictures;
    std::unordered_map<std::string, Vec2> sizes;
    std::optional<std::map<std::string, SliceBorder>> slices;
    std::unordered_map<std::string, std::string> bytes;
    std::set<std::string> logged;
    struct MemoryPicture {
        SDL_Surface* surface = nullptr;  // the owner's
        Vec2 size;
    };
    // ClearCache leaves this map alone, because its contents could not be read again from disk.
    std::unordered_map<std::string, MemoryPicture> memory;  // by name, not a cache
};

// Where a memory picture claims to live: no file, never a folder's.
constexpr const char* kMemoryRoot = "memory:";
// "Images/a" becomes "memory:/Images/a.bitmap". FileBytes recognises the prefix and finds the
// picture by building the same path again, so both must use this function.
fs::path MemoryPath(const std::string& name) { return fs::path(kMemoryRoot) / (name + ".bitmap"); }

// Built on the first call, so it is ready even when another static initialiser asks for a
// resource.
Cache& C() {
    static Cache cache;
    return cache;
}

void LogOnce(const std::string& key, const std::string& line) {
    if (C().logged.insert(key).second) Log(LogLevel::Warning, line);
}

// The error_code form answers false on a file system error instead of throwing.
bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The order of exts is the order of preference. The extension is appended, not replaced, so a dot
// in the name survives: "Images/v1.2" is tried as "Images/v1.2.svg".
std::optional<fs::path> FirstExisting(const fs::path& base, std::initializer_list<const char*> exts) {
    for (const char* ext : exts) {
        fs::path p = base;
        p += ext;
        if (IsFile(p)) return p;
    }
    return std::nullopt;
}

// Folder and file-name prefix of a resource name: "Images/machine_" → (Images, "machine_").
std::pair<std::string, std::string> SplitName(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {"", name};
    return {name.substr(0, slash), name.substr(slash + 1)};
}

// Converts to pixels at 96 to the inch: "72pt" gives 72 × 96 / 72 = 96.
std::optional<float> ParseLength(const std::string& v) {
    const char* s = v.c_str();
    char* end = nullptr;
    const float n = std::strtof(s, &end);
    // Written as !(n > 0) so that NaN is refused along with zero and negative lengths.
    if (end == s || !(n > 0)) return std::nullopt;
    std::string unit(end);
    unit.erase(std::remove_if(unit.begin(), unit.end(), [](unsigned char c) { return std::isspace(c); }),
               unit.end());
    if (unit.empty() || unit == "px") return n;
    if (unit == "pt") return n * 96.0f / 72.0f;
    if (unit == "pc") return n * 16.0f;
    if (unit == "mm") return n * 96.0f / 25.4f;
    if (unit == "cm") return n * 96.0f / 2.54f;
    if (unit == "in") return n * 96.0f;
    return std::nullopt;  // percentages and the like say nothing about the size
}

// Value of attribute `name` inside the text of one start tag.
std::optional<std::string> Attribute(const std::string& tag, const std::string& name) {
    size_t pos = 0;
    while ((pos = tag.find(name, pos)) != std::string::npos) {
        // Whitespace must come before the name, or "width" would be found inside "stroke-width". A
        // rejected hit only moves the search on.
        const bool startOk = pos > 0 && (std::isspace((unsigned char)tag[pos - 1]));
        size_t i = pos + name.size();
        while (i < tag.size() && std::isspace((unsigned char)tag[i])) ++i;
        if (startOk && i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && std::isspace((unsigned char)tag[i])) ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char q = tag[i];
                // The value ends at the same kind of quote that opened it, so the other kind may
                // occur inside.
                const size_t close = tag.find(q, i + 1);
                if (close == std::string::npos) return std::nullopt;
                return tag.substr(i + 1, close - i - 1);
            }
        }
        pos += name.size();
    }
    return std::nullopt;
}

// A face the game takes from the system (a build setting): the resource folder's copy of it
// when there is one, as the browser's is, else the system's.
fs::path SystemFont(const char* systemPath) {
    const fs::path system(systemPath);
    fs::path local = Resources::Root() / "Fonts" / system.filename();
    if (IsFile(local)) return local;
    return system;
}

}  // namespace

fs::path Resources::Root() {
    if (!C().root.empty()) return C().root;
    if (const char* env = std::getenv("VORTALUX_RESOURCES"); env && *env) return fs::path(env);
    if (!C().found) C().found = FindRoot(ProgramFolder()).value_or(fs::path());
    return *C().found;
}

bool Resources::IsResourceFolder(const fs::path& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder / "Images", ec);
}

fs::path Resources::ProgramFolder() {
    char* base = SDL_GetBasePath();  // needs no SDL_Init; nullptr where the platform can't tell
    if (!base) return {};
    fs::path folder(base);
    SDL_free(base);
    return folder;
}

std::optional<fs::path> Resources::FindRoot(const fs::path& programFolder, const fs::path& installFolder) {
    if (!programFolder.empty()) {
        // Installed (or the installed tree moved as a whole): games/ or bin/ beside share/vortalux/.
        const fs::path beside = programFolder / ".." / "share" / "vortalux";
        if (IsResourceFolder(beside)) return beside.lexically_normal();
        // A program of the build folder plays the checkout's resources, through the link the
        // build folder holds, even where an older version is installed under the prefix.
        const fs::path checkout = programFolder / BUILD_FOLDER_LINK;
        if (IsResourceFolder(checkout)) return checkout;
    }
    if (IsResourceFolder(installFolder)) return installFolder;
    return std::nullopt;
}

std::string Resources::WhereLooked(const fs::path& programFolder, const fs::path& installFolder) {
    std::string where;
    if (!programFolder.empty()) where = (programFolder / ".." / "share" / "vortalux").lexically_normal().string() + ", ";
    return where + installFolder.string();
}

fs::path Resources::InstallFolder() { return fs::path(build::INSTALL_RESOURCE_DIR); }

void Resources::SetRoot(const fs::path& root) {
    C().root = root;
    // The cached answers were found under the old root and would otherwise outlive it.
    ClearCache();
}

// References obtained from FileBytes for files on disk dangle after this. Failures may be logged
// once more, as the set of logged keys is emptied too.
void Resources::ClearCache() {
    Cache& c = C();
    c.pictures.clear();
    c.sizes.clear();
    c.slices.reset();
    c.bytes.clear();
    c.logged.clear();
}

std::optional<fs::path> Resources::PicturePath(const std::string& name) {
    if (name.empty()) return std::nullopt;
    // Tested before the cache, so a memory picture hides a file of the same name.
    if (C().memory.count(name)) return MemoryPath(name);
    auto& pictures = C().pictures;
    if (auto it = pictures.find(name); it != pictures.end()) return it->second;
    std::optional<fs::path> found = FirstExisting(Root() / name, {".svg", ".png"});
    if (!found) LogOnce("picture:" + name, "picture missing: " + name + " (drawn as a plain rectangle)");
    pictures.emplace(name, found);
    return found;
}

bool Resources::HasPicture(const std::string& name) { return PicturePath(name).has_value(); }

Vec2 Resources::NaturalSize(const std::string& name) {
    if (auto it = C().memory.find(name); it != C().memory.end()) return it->second.size;
    auto& sizes = C().sizes;
    if (auto it = sizes.find(name); it != sizes.end()) return it->second;
    Vec2 size;
    if (auto path = PicturePath(name)) {
        const std::string& bytes = FileBytes(*path);
        std::optional<Vec2> parsed =
            path->extension() == ".svg" ? ParseSvgSize(bytes) : PngHeaderSize(bytes);
        if (parsed) {
            size = *parsed;
        } else {
            LogOnce("size:" + name, "picture " + name + ": cannot read its size");
        }
    }
    sizes.emplace(name, size);
    return size;
}

// Looks at the folder only; memory pictures are not listed. The set merges x.svg and x.png into
// one name.
std::vector<std::string> Resources::ListPictures(const std::string& prefix) {
    const auto [folder, filePrefix] = SplitName(prefix);
    const fs::path dir = Root() / folder;
    std::set<std::string> stems;
    std::error_code ec;
    // With ec, a missing folder gives an empty list and an error midway ends the loop with the
    // names found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string ext = p.extension().string();
        if (ext != ".svg" && ext != ".png") continue;
        const std::string stem = p.stem().string();
        if (stem.compare(0, filePrefix.size(), filePrefix) == 0) stems.insert(stem);
    }
    std::vector<std::string> names;
    for (const auto& stem : stems) names.push_back(folder.empty() ? stem : folder + "/" + stem);
    // The set is ordered byte by byte, which puts machine_10 before machine_2, so the names are
    // sorted again by value.
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

SliceBorder Resources::Slice(const std::string& name) {
    Cache& c = C();
    if (!c.slices) {
        c.slices.emplace();
        std::ifstream in(Root() / "Images" / "slices.txt");
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            const size_t hash = line.find('#');
            if (hash != std::string::npos) line.erase(hash);
            std::istringstream fields(line);
            std::string key;
            SliceBorder b;
            if (!(fields >> key)) continue;
            if (!(fields >> b.left >> b.right >> b.top >> b.bottom)) {
                Log(LogLevel::Info, "slices.txt line " + std::to_string(lineNo) + ": expected name left right top bottom");
                continue;
            }
            if (key.find('/') == std::string::npos) key = "Images/" + key;
            (*c.slices)[key] = b;
        }
    }
    auto it = c.slices->find(name);
    return it == c.slices->end() ? SliceBorder{} : it->second;
}

std::optional<FontInfo> Resources::Font(const std::string& name) {
    // file: in the resource folder's Fonts/, or a system face's path (a build setting).
    struct Entry { const char* name; const char* file; bool system; float scale; const char* own; };
    // The counters were laid out for a narrow digital face whose digits fill about half
    // the em; DSEG's fill all of it and are far wider. At half size the widest counter
    // text ("888,888,888") fits its box at the size the layout asks, so the dimmed
    // background digits and the live digits come out the same size. DSEG's letters are
    // seven-segment approximations ("x" looks like "H"): only digits and the separators
    // it draws are taken from it.
    static const Entry table[] = {
        {"Fonts/Exo2-Bold", "Exo2-Bold.woff2", false, 1.0f, ""},
        {"Fonts/Exo2-ExtraBold", "Exo2-ExtraBold.woff2", false, 1.0f, ""},
        {"Fonts/Titania-Regular", "Titania-Regular.woff2", false, 1.0f, ""},
        {"Fonts/Digital-7MonoA", build::DIGITS_FONT, true, 0.5f, "0123456789-: "},
    };
    for (const Entry& e : table) {
        if (name != e.name) continue;
        fs::path p = e.system ? SystemFont(e.file) : Root() / "Fonts" / e.file;
        if (IsFile(p)) return FontInfo{p, e.scale, e.own};
        // The browser build packs its fonts as TrueType (its FreeType reads no WOFF2).
        if (fs::path ttf = fs::path(p).replace_extension(".ttf"); IsFile(ttf)) return FontInfo{ttf, e.scale, e.own};
        LogOnce("font:" + name, "font " + name + ": " + p.string() + " is missing");
        return std::nullopt;
    }
    if (name.empty()) return std::nullopt;
    auto found = FirstExisting(Root() / name, {"", ".woff2", ".ttf", ".otf", ".woff"});
    if (!found) {
        LogOnce("font:" + name, "font missing: " + name);
        return std::nullopt;
    }
    return FontInfo{*found, 1.0f, ""};
}

std::optional<fs::path> Resources::FontPath(const std::string& name) {
    if (auto f = Font(name)) return f->path;
    return std::nullopt;
}

fs::path Resources::FallbackFontPath() {
    return SystemFont(build::FALLBACK_FONT);
}

std::optional<fs::path> Resources::SoundPath(const std::string& name) {
    if (name.empty()) return std::nullopt;
    auto found = FirstExisting(Root() / name, {".wav", ".ogg"});
    if (!found) LogOnce("sound:" + name, "sound missing: " + name);
    return found;
}

void Resources::AddMemoryPicture(const std::string& name, SDL_Surface* surface, Vec2 size) {
    C().memory[name] = {surface, size};
    C().pictures.erase(name);
    C().sizes.erase(name);
}

SDL_Surface* Resources::MemorySurface(const fs::path& path) {
    if (path.string().rfind(kMemoryRoot, 0) != 0) return nullptr;
    for (auto& [name, picture] : C().memory)
        if (MemoryPath(name) == path) return picture.surface;
    return nullptr;
}

void Resources::RemoveMemoryPicture(const std::string& name) {
    // References FileBytes gave for this picture dangle from here on.
    C().memory.erase(name);
    C().pictures.erase(name);
    C().sizes.erase(name);
}

const std::string& Resources::FileBytes(const fs::path& path) {
    auto& bytes = C().bytes;
    const std::string key = path.string();
    if (key.rfind(kMemoryRoot, 0) == 0) {
        static const std::string kNone;  // a memory picture is drawn from its surface
        return kNone;
    }
    if (auto it = bytes.find(key); it != bytes.end()) return it->second;
    std::string data;
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream ss;
        ss << in.rdbuf();
        data = ss.str();
    } else {
        LogOnce("file:" + key, "cannot read " + key);
    }
    return bytes.emplace(key, std::move(data)).first->second;
}

// A strict order, as std::sort requires. For "a2b10" and "a10b2" the digit runs are 1 and 2 long,
// so the first is smaller and "b" is never reached.
bool Resources::NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit((unsigned char)a[i]), db = std::isdigit((unsigned char)b[j]);
        if (da && db) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit((unsigned char)a[ei])) ++ei;
            while (ej < b.size() && std::isdigit((unsigned char)b[ej])) ++ej;
            // Compare by value: skip leading zeros, then the longer run is larger.
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // Comparing lengths and then digits avoids converting to an integer, so a run of any
            // length cannot overflow.
            if (ei - si != ej - sj) return ei - si < ej - sj;
            if (int cmp = a.compare(si, ei - si, b, sj, ej - sj); cmp != 0) return cmp < 0;
            if (ei - i != ej - j) return ei - i < ej - j;  // "01" after "1": fewer zeros first
            i = ei;
            j = ej;
            continue;
        }
        // Compared as unsigned, so bytes of non-ASCII UTF-8 characters sort after ASCII whatever
        // the sign of char.
        if (a[i] != b[j]) return (unsigned char)a[i] < (unsigned char)b[j];
        ++i;
        ++j;
    }
    // At least one string is used up here; the one with nothing left comes first, and equal
    // strings give false.
    return a.size() - i < b.size() - j;
}

std::optional<Vec2> Resources::ParseSvgSize(const std::string& svg) {
    size_t pos = 0;
    while ((pos = svg.find("<svg", pos)) != std::string::npos) {
        const char after = pos + 4 < svg.size() ? svg[pos + 4] : '\0';
        // The tag name must end here, so an element whose name merely begins with "svg" is passed
        // over.
        if (std::isspace((unsigned char)after) || after == '>' || after == '/') break;
        pos += 4;
    }
    if (pos == std::string::npos) return std::nullopt;
    const size_t close = svg.find('>', pos);
    if (close == std::string::npos) return std::nullopt;
    const std::string tag = " " + svg.substr(pos + 4, close - pos - 4);

    std::optional<float> w, h;
    // A length ParseLength refuses, such as "100%", counts as absent and leaves the size to the
    // viewBox.
    if (auto v = Attribute(tag, "width")) w = ParseLength(*v);
    if (auto v = Attribute(tag, "height")) h = ParseLength(*v);
    std::optional<Vec2> box;
    if (auto v = Attribute(tag, "viewBox")) {
        std::string s = *v;
        // A viewBox may separate its numbers with commas or spaces; after this the stream reads
        // both.
        std::replace(s.begin(), s.end(), ',', ' ');
        std::istringstream in(s);
        float x0, y0, bw, bh;
        if (in >> x0 >> y0 >> bw >> bh && bw > 0 && bh > 0) box = Vec2(bw, bh);
    }
    if (w && h) return Vec2(*w, *h);
    if (box) {
        // One side given: keep the viewBox's proportions.
        if (w) return Vec2(*w, *w * box->y / box->x);
        // With height 50 and a viewBox of 400 by 100, the width is 50 × 400 / 100 = 200. box has
        // positive sides, so the division is sound.
        if (h) return Vec2(*h * box->x / box->y, *h);
        return box;
    }
    return std::nullopt;
}

}  // namespace engine
