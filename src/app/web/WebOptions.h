#pragma once
#include <string>
#include <vector>

#include "app/Options.h"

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
