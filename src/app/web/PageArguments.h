#pragma once
#include <optional>
#include <string>
#include <vector>

// The browser game's command line as the page makes it from its URL (web/vortalux-page.js),
// asked of the page with the screen's limits, within which it sizes the canvas's --screen.
// Each argument is handed over as UTF-8 with its length, so that nothing in a value (a NUL
// typed in the address bar) is cut before the game checks it. nullopt when the page gave none.
std::optional<std::vector<std::string>> PageArguments();
