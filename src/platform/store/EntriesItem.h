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
// one (cut short, edited, of another kind or version). Of a damaged item every complete line
// that still reads is read back: also after a damaged header, with line endings of "\r\n",
// or with a damaged name (kept as the name's text as it stands, for the owner to recognise).
#include <map>
#include <string>

namespace platform::entriesitem {

using Entries = std::map<std::string, std::string>;

std::string Encode(const std::string& kind, const Entries& entries);

struct Decoded {
    bool whole = false;  // the item is exactly what Encode wrote
    Entries entries;     // whole: all of them; damaged: those of its complete lines that still read
    std::string why;     // what is wrong with a damaged item
    // Of a damaged item: its lines (or the count its header gives, when that is more) that
    // gave no entry.
    size_t lost = 0;
};
Decoded Decode(const std::string& kind, const std::string& text);

// The checksum field of an item's header line as it stands (whole or not); "" without one.
std::string ChecksumField(const std::string& text);

}  // namespace platform::entriesitem
