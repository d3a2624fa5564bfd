#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

struct SDL_Surface;

namespace engine {

// Borders of a nine-slice picture, in design units of its natural size.
struct SliceBorder {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool IsZero() const { return left <= 0 && right <= 0 && top <= 0 && bottom <= 0; }
    bool operator==(const SliceBorder&) const = default;
};

// How a font name is drawn: its file, a size factor for faces whose glyphs are far
// bigger or smaller than the face the layout was made for, and optionally the only
// characters taken from it (the rest come from the fallback face).
struct FontInfo {
    std::filesystem::path path;
    float sizeScale = 1.0f;
    std::string ownCharacters;  // UTF-8; empty = every character the face has
};

// Resources by name, relative to the resource folder:
//   pictures "Images/x" → Images/x.svg (or Images/x.png),
//   fonts    "Fonts/x"  → the font table, else Fonts/x.{woff2,ttf,otf,woff},
//   sounds   "Sounds/x" → Sounds/x.wav (or .ogg).
// The folder is, in this order: the one given to SetRoot, $VORTALUX_RESOURCES, the one
// FindRoot picks for the running program (installed, moved or in its build folder); an
// empty path when FindRoot finds none.
// Nothing here needs a window or a renderer.
// Failures are logged once per name and answered with "nothing"; no exceptions.
class Resources {
public:
    static std::filesystem::path Root();
    // An empty path goes back to the environment or the built-in folder.
    static void SetRoot(const std::filesystem::path& root);

    // The name of the link a build folder holds to the checkout's resources/: only its own
    // programs know where the checkout is.
    static constexpr const char* BUILD_FOLDER_LINK = "checkout-resources";
    // The resource folder of a program in programFolder: ../share/vortalux beside it
    // (installed, or moved with its tree), else the checkout's for a program of a build
    // folder, else installFolder (the prefix it was built to be installed under); none when
    // none of them is a resource folder.
    static std::optional<std::filesystem::path> FindRoot(const std::filesystem::path& programFolder,
                                                         const std::filesystem::path& installFolder = InstallFolder());
    // The folders FindRoot looks in, for a message: "A, B".
    static std::string WhereLooked(const std::filesystem::path& programFolder,
                                   const std::filesystem::path& installFolder = InstallFolder());
    // share/vortalux under the prefix this program was built to be installed under.
    static std::filesystem::path InstallFolder();
    // A folder counts as a resource folder when it has an Images/ folder.
    static bool IsResourceFolder(const std::filesystem::path& folder);
    // The running program's folder; empty where it can't be told.
    static std::filesystem::path ProgramFolder();

    // File of a picture; nullopt (and one log line per name) when there is none.
    static std::optional<std::filesystem::path> PicturePath(const std::string& name);
    static bool HasPicture(const std::string& name);
    // Width and height of the picture in design units (an SVG's width/height, a
    // PNG's pixels); the zero pair when the picture is missing or unreadable.
    static Vec2 NaturalSize(const std::string& name);
    // Every picture whose name starts with prefix ("Images/machine_"), numbers in the
    // names compared by value: machine_2 before machine_10.
    static std::vector<std::string> ListPictures(const std::string& prefix);
    // Nine-slice borders from Images/slices.txt ("name left right top bottom" a line);
    // all zero (plain stretch) for a picture without an entry.
    static SliceBorder Slice(const std::string& name);

    // File of a font; nullopt when neither the table nor the folder has it.
    static std::optional<std::filesystem::path> FontPath(const std::string& name);
    // The font table's entry (or a plain one for a font found in the folder).
    static std::optional<FontInfo> Font(const std::string& name);
    // The face that draws any character a font lacks.
    static std::filesystem::path FallbackFontPath();

    static std::optional<std::filesystem::path> SoundPath(const std::string& name);

    // Raw bytes of a resource file, cached; empty when unreadable.
    static const std::string& FileBytes(const std::filesystem::path& path);

    // Pictures made at run time (a downloaded picture): name draws the decoded surface at
    // the given natural size until the picture is removed. The surface stays the caller's
    // and lives until then.
    static void AddMemoryPicture(const std::string& name, SDL_Surface* surface, Vec2 size);
    static void RemoveMemoryPicture(const std::string& name);
    // The surface of the memory picture at path (as PicturePath gives it); null for others.
    static SDL_Surface* MemorySurface(const std::filesystem::path& path);

    // Forgets every cached answer (the folder's contents changed).
    static void ClearCache();

    // "a2b10" < "a10b2": runs of digits compare by value, the rest byte by byte.
    static bool NaturalLess(const std::string& a, const std::string& b);
    // Width and height from an SVG document's root element (width/height, else viewBox).
    static std::optional<Vec2> ParseSvgSize(const std::string& svgText);
};

}  // namespace engine
