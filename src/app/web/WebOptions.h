#pragma once
#include <string>
#include <vector>

#include "app/Options.h"

// The page's URL parameters are the game's command line: "?seed=7&ads=off" is
// "--seed 7 --ads off", checked by the same parser. Options that have no meaning in a
// browser (files, folders, headless runs, the store's dump) are refused the same way: one
// line, and the game does not start.
struct WebOptionsResult {
    Options options;
    std::string error;  // empty when the parameters are good
};
WebOptionsResult ParseWebOptions(const std::vector<std::string>& args);

// A line of the game's that cannot start, as the page shows it: the command line's pointer
// to its --help leads nowhere in a browser, which has none, and is left out.
std::string PageLine(std::string line);
