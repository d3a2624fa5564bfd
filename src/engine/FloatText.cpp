#include "engine/FloatText.h"

#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

template <class T>
T ReadBack(const char* text);
template <>
float ReadBack<float>(const char* text) { return std::strtof(text, nullptr); }
template <>
double ReadBack<double>(const char* text) { return std::strtod(text, nullptr); }

// The shortest correctly rounded digits that read back as value, as "d.ddde±x", then laid out
// in fixed or scientific notation, whichever is shorter (fixed on a tie), as to_chars does.
template <class T>
std::string Shortest(T value, int maxDigits) {
    char text[64];
    for (int digits = 1; digits <= maxDigits; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, double(value));
        if (ReadBack<T>(text) == value) break;
    }
    std::string s(text);
    const size_t e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::string sign, mantissa = s.substr(0, e);
    if (mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string significant = mantissa.substr(0, 1) + (mantissa.size() > 2 ? mantissa.substr(2) : "");
    while (significant.size() > 1 && significant.back() == '0') significant.pop_back();
    if (significant == "0") return sign + "0";

    std::string scientific = significant.substr(0, 1);
    if (significant.size() > 1) scientific += "." + significant.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    scientific += exp;

    std::string fixed;
    const int n = int(significant.size());
    if (exponent >= n - 1) {
        // A whole number in fixed notation is written with all of its digits, exactly.
        std::snprintf(text, sizeof text, "%.0f", std::fabs(double(value)));
        fixed = text;
    } else if (exponent >= 0) {
        fixed = significant.substr(0, size_t(exponent + 1)) + "." + significant.substr(size_t(exponent + 1));
    } else {
        fixed = "0." + std::string(size_t(-exponent - 1), '0') + significant;
    }
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

template <class T>
bool Parse(std::string_view text, T& out) {
    if (text.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (first != '-' && first != '.' && !std::isdigit(first) && first != 'i' && first != 'I' && first != 'n' &&
        first != 'N')
        return false;
    const std::string s(text);
    // Hexadecimal floats are not the general format.
    const size_t digitsAt = s[0] == '-' ? 1 : 0;
    if (s.size() > digitsAt + 1 && s[digitsAt] == '0' && (s[digitsAt + 1] == 'x' || s[digitsAt + 1] == 'X'))
        return false;
    if (s.size() > digitsAt && (s[digitsAt] == '+' || std::isspace(static_cast<unsigned char>(s[digitsAt]))))
        return false;
    char* end = nullptr;
    errno = 0;
    T value;
    if constexpr (sizeof(T) == sizeof(float)) value = std::strtof(s.c_str(), &end);
    else value = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return false;
    // Out of range is a value too large, or too small to be anything but zero; the tiny
    // (subnormal) numbers in between are read as they are.
    if (errno == ERANGE && (value == 0 || !std::isfinite(value))) return false;
    out = value;
    return true;
}

}  // namespace

std::string ShortestText(float value) { return Shortest(value, 9); }
std::string ShortestText(double value) { return Shortest(value, 17); }
bool ParseText(std::string_view text, float& out) { return Parse(text, out); }

}  // namespace engine
