#pragma once

// What the build tells the platform and both programs (cmake/BuildSettings.cmake). Every
// setting is defined once, in the source CMake writes (BuildSettings.cpp in the build
// folder), so that a changed setting, the version among them, rebuilds that one file.
namespace platform::build {

// The game's one version number, CMake's project version: what both programs print for
// --version.
extern const char VERSION[];

// The encrypted store's key material (VORTALUX_PREFS_*, checked when the build is
// configured): the salt's 16 hex digits and two passphrases of 33 lowercase letters and
// digits. They never change between versions: a change makes every stored entry read as its
// default.
extern const char PREFS_SALT[];
extern const char PREFS_KEY_PASSPHRASE[];
extern const char PREFS_VALUE_PASSPHRASE[];

// ABI names of libcurl and libnotify, which the desktop loads at their first use (empty in the
// browser, which has neither).
extern const char CURL_SONAME[];
extern const char NOTIFY_SONAME[];

}  // namespace platform::build
