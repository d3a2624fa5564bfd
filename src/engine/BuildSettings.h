#pragma once

// What the build tells the engine (cmake/BuildSettings.cmake). Every setting is defined once,
// in the source CMake writes (BuildSettings.cpp in the build folder), so that a changed
// setting rebuilds that one file.
namespace engine::build {

// Where a program looks for its resources when none lie beside it (Resources::FindRoot): the
// install prefix's share/vortalux. No path of the build machine is a setting: a build
// folder's programs find the checkout's resources through the link beside them.
extern const char INSTALL_RESOURCE_DIR[];

// The faces the game takes from the system: the counters' digits, and the face that draws
// whatever a label's own face lacks. A resource folder's Fonts/ may hold them instead (the
// browser's does).
extern const char DIGITS_FONT[];
extern const char FALLBACK_FONT[];

// The sound mixer's ABI name, which the desktop loads at its first use (empty in the browser,
// which links it).
extern const char MIXER_SONAME[];

}  // namespace engine::build
