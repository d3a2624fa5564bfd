#pragma once
// UTF-8 as the game reads it: the one decoder of labels, logs, dumps and stored texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

inline constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The length of the UTF-8 sequence at text[i] when it is a well-formed one (no overlong
// form, no surrogate, at most U+10FFFF); 0 otherwise. cp receives its code point.
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& cp);

// The code point at text[i], i moved past it; a byte that starts no well-formed sequence
// reads as U+FFFD and is passed alone, so one bad byte never swallows the text after it.
uint32_t NextCodePoint(std::string_view text, size_t& i);

bool IsValidUtf8(std::string_view text);

// Appends cp (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, uint32_t cp);

}  // namespace engine
