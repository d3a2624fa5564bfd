/*
 * Lays the browser's rules over the shared command-line parser: a check handed to ParseOptions
 * turns away options by their browser mark and values by their bytes. A screen the page reports
 * later takes the same path once its shape is known to be right, so both meet the same checks.
 * Errors travel back as text, which PageLine trims for showing.
 */
#include "app/web/WebOptions.h"

#include <cstdint>
#include <sstream>
#include <string_view>

#include "app/RunSettings.h"
#include "engine/OutsideText.h"

namespace {

// C0 controls (NUL among them), DEL, and the C1 controls U+0080 to U+009F (in UTF-8 C2 80 to
// C2 9F): nothing a parameter of the game needs, and what would cut or garble it on its way.
bool HasControlCharacter(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a plain char may be signed, and the bytes of UTF-8 from 0x80 up would
        // then count as below 0x20.
        const uint8_t b = uint8_t(text[i]);
        if (b < 0x20 || b == 0x7F) return true;
        if (b == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) >= 0x80 && uint8_t(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

}  // namespace

WebOptionsResult ParseWebOptions(const std::vector<std::string>& args, bool testing) {
    // An empty answer lets the option through. The option's mark is judged before its value, so a
    // refused option is named as such whatever value came with it.
    const cli::OptionCheck inBrowser = [testing](const cli::Option& option, const std::string& value) -> std::string {
        switch (option.inBrowser) {
            case cli::InBrowser::Refused:
                return option.name + " is not an option of the browser game";
            case cli::InBrowser::TestsOnly:
                if (!testing) return option.name + " is not an option of the browser game, only of its tests";
                break;
            case cli::InBrowser::Taken:
                break;
        }
        if (HasControlCharacter(value))
            return option.name + " takes no control characters, got " + engine::QuotedOutsideText(value);
        return "";
    };
    ParseResult parsed = ParseOptions(args, inBrowser);
    WebOptionsResult r;
    if (!parsed.error.empty()) {
        r.error = parsed.error;
        return r;
    }
    r.options = std::move(parsed.options);
    return r;
}

std::string PageLine(std::string line) {
    constexpr std::string_view kSeeHelp = " (see --help)";
    for (size_t at = line.find(kSeeHelp); at != std::string::npos; at = line.find(kSeeHelp, at))
        line.erase(at, kSeeHelp.size());
    return line;
}

std::optional<ScreenInfo> ParsePageScreen(const std::string& line, std::string& error) {
    std::vector<std::string> args;
    std::istringstream words(line);
    for (std::string word; words >> word;) args.push_back(word);
    // Two words or four pass; three, such as a --safe-area without its value, do not. The parser
    // alone would take other options here too.
    const bool screenFirst = args.size() >= 2 && args[0] == "--screen";
    const bool safeAreaNext = args.size() == 4 && args[2] == "--safe-area";
    if (!screenFirst || !(args.size() == 2 || safeAreaNext)) {
        error = "the page's screen is not --screen WxH@DPI [--safe-area X,Y,W,H]: " + engine::QuotedOutsideText(line);
        return std::nullopt;
    }
    const WebOptionsResult parsed = ParseWebOptions(args, false);
    if (!parsed.error.empty()) {
        error = "the page's screen: " + PageLine(parsed.error);
        return std::nullopt;
    }
    return ScreenFor(parsed.options);
}
