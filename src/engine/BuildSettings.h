#pragma once

// What the build tells the engine (cmake/BuildSettings.cmake). Every setting is defined once,
// in the source CMake writes (BuildSettings.cpp in the build folder), so that a changed
// setting rebuilds that one file.
namespace engine::build {

// Where a program looks for its resources (Resources::FindRoot): the checkout's resources/,
// the install prefix's share/vortalux, and the build folder whose programs play the checkout's.
extern const char RESOURCE_DIR[];
extern const char INSTALL_RESOURCE_DIR[];
extern const char BUILD_DIR[];

// The faces the game takes from the system: the counters' digits, and the face that draws
// whatever a label's own face lacks. A resource folder's Fonts/ may hold them instead (the
// browser's does).
extern const char DIGITS_FONT[];
extern const char FALLBACK_FONT[];

// The sound mixer's ABI name, which the desktop loads at its first use (empty in the browser,
// which links it).
extern const char MIXER_SONAME[];

}  // namespace engine::build
