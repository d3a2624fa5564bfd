#pragma once
// The text --dump-store prints: a saved game's entries as JSON. The game's own keys come
// first, by name, with their decoded values (null where an entry can't be read); every other
// entry follows apart from them, under "other entries", by its stored name. Always valid
// JSON: bytes that are not UTF-8 show as U+FFFD; for the other entries the exact bytes of
// such a name or value are shown beside it in hex ("nameHex", "valueHex").
#include <map>
#include <string>

std::string StoreDumpJson(const std::map<std::string, std::string>& storedEntries);
