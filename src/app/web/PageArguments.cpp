/*
 * Fetches the page's arguments in steps, as strings can't cross from JavaScript directly. The page
 * first encodes them all and gives their count; then each one's length is asked and its bytes are
 * copied into a string of that size. The count must come first, since it makes the array the other
 * calls index, and the array is deleted last.
 */
#include "app/web/PageArguments.h"

#include <emscripten.h>

#include "app/Options.h"

namespace {

// The page's Module.pageArguments(limits), kept encoded until each is read; -1 when the page
// has none to give.
EM_JS(int, PageArgumentCount, (int minSide, int maxSide, double maxPixels), {
    try {
        const args = Module.pageArguments({ minSide: minSide, maxSide: maxSide, maxPixels: maxPixels });
        const encoder = new TextEncoder();
        Module.pageArgumentBytes = args.map(function (a) { return encoder.encode(String(a)); });
        return Module.pageArgumentBytes.length;
    } catch (e) {
        // A page that has no such function lands here too.
        console.warn("vortalux: the page's arguments: " + e);
        return -1;
    }
});
EM_JS(int, PageArgumentSize, (int index), { return Module.pageArgumentBytes[index].length; });
EM_JS(void, PageArgumentCopy, (int index, char* out), { HEAPU8.set(Module.pageArgumentBytes[index], out); });

}  // namespace

std::optional<std::vector<std::string>> PageArguments() {
    const int count = PageArgumentCount(ScreenLimits::MIN_SIDE, ScreenLimits::MAX_SIDE, double(ScreenLimits::MAX_PIXELS));
    // No answer gives nullopt, while a count of 0 gives an empty list.
    if (count < 0) return std::nullopt;
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        std::string& arg = args.emplace_back(size_t(PageArgumentSize(i)), '\0');
        if (!arg.empty()) PageArgumentCopy(i, arg.data());
    }
    EM_ASM({ delete Module.pageArgumentBytes; });
    return args;
}
