#pragma once
// A string map as the text of one storage item (see ItemStorage): what the browser keeps of
// the saved game, the games profile and the reminders' schedule, each in one item so that
// every write of it is atomic.
//
//   VORTALUX <kind> 1 <count> <FNV-1a 64 of the body, 16 hex digits>\n
//   <name>\t<content>\n   (one line per entry, sorted by name)
//
// Names and contents are escaped to printable ASCII: '\' as "\\", any byte outside
// 0x20..0x7e as "\xHH". The header's count and checksum tell a whole item from a damaged
// one (cut short, edited, of another kind or version); the complete lines of a damaged item
// can still be read back.
#include <map>
#include <string>

namespace platform::entriesitem {

using Entries = std::map<std::string, std::string>;

std::string Encode(const std::string& kind, const Entries& entries);

struct Decoded {
    bool whole = false;  // the item is exactly what Encode wrote
    Entries entries;     // whole: all of them; damaged: those of its complete, well-formed lines
    std::string why;     // what is wrong with a damaged item
};
Decoded Decode(const std::string& kind, const std::string& text);

}  // namespace platform::entriesitem
