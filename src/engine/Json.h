#pragma once
// JSON text of the game's dumps and listings (element tree, saved game, reminders).
#include <string>
#include <string_view>

namespace engine {

// text as the inside of a JSON string: quote, backslash and control characters (DEL too)
// escaped, and every byte that is not UTF-8 as U+FFFD, so the result is always valid JSON.
std::string JsonEscape(std::string_view text);
// The same in its double quotes.
std::string JsonString(std::string_view text);

}  // namespace engine
