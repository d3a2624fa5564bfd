#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "game/ScreenMetrics.h"

// The page's URL parameters are the game's command line: "?ads=off" is "--ads off", checked by
// the same parser. The option table marks what a browser makes of each option: those that mean
// nothing there (files, folders, headless runs, the store's dump) are refused, and those that
// replay a game (its seed, its clock) are taken only when the page is opened for a test; a
// value with a control character in it (a NUL from the address bar) is refused too. A refusal
// is one line, and the game does not start.
struct WebOptionsResult {
    Options options;
    std::string error;  // empty when the parameters are good
};
WebOptionsResult ParseWebOptions(const std::vector<std::string>& args, bool testing);

// A line of the game's that cannot start, as the page shows it: the command line's pointer
// to its --help leads nowhere in a browser, which has none, and is left out.
std::string PageLine(std::string line);

// A new screen from the page, its canvas resized or turned: "--screen WxH@DPI" and, beside a
// notch, "--safe-area X,Y,W,H", separated by spaces as the page makes them for the command
// line, and checked as the command line checks them. nullopt, with error set, for anything
// else.
std::optional<ScreenInfo> ParsePageScreen(const std::string& line, std::string& error);
