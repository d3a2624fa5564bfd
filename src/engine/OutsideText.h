#pragma once
// Text from outside the program (a server's answer, a file's contents, an option's value) as
// a log line or an error message may show it: it can neither drive the terminal nor flood
// the log.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// About this many characters of the text are shown; the rest is cut.
inline constexpr size_t OUTSIDE_TEXT_SHOWN = 200;

// Control characters escaped (\n, \r, \t, \\, \xHH; C1 controls as \u0085), the line
// separators and the bidirectional controls that reorder a line as \u2028 and \u202E, bytes
// that are not UTF-8 as \xHH, and anything beyond OUTSIDE_TEXT_SHOWN characters cut with the
// full length given: abc… (100000 bytes).
std::string OutsideText(std::string_view text);
// The same in double quotes, a quote inside escaped: "abc" or "abc…" (100000 bytes).
std::string QuotedOutsideText(std::string_view text);

}  // namespace engine
