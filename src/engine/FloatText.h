#pragma once
#include <string>
#include <string_view>

// Floating-point numbers to and from decimal text exactly as std::to_chars and std::from_chars
// (general format) write and read them: the shortest text that reads back as the same number,
// fixed or scientific, whichever is shorter. The WebAssembly toolchain's C++ library (libc++ 14)
// has only their integer forms; there these make the same text from printf and strtod.
namespace engine {

// Finite values only (callers spell NaN and the infinities their own way).
std::string ShortestText(float value);
std::string ShortestText(double value);
// The whole text must be the number: an optional '-', digits with an optional point and
// exponent (or "inf"/"nan"); no white space, no '+', nothing out of range.
bool ParseText(std::string_view text, float& out);

}  // namespace engine
