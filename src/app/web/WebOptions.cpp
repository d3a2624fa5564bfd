#include "app/web/WebOptions.h"

#include <string_view>

WebOptionsResult ParseWebOptions(const std::vector<std::string>& args) {
    WebOptionsResult r;
    ParseResult parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        r.error = parsed.error;
        return r;
    }
    const Options& o = parsed.options;
    const struct { bool given; const char* name; } refused[] = {
        {o.dataDir != DefaultDataDir(), "--data-dir"},
        {o.cacheDir != DefaultCacheDir(), "--cache-dir"},
        {o.headless, "--headless"},
        {o.frames.has_value(), "--frames"},
        {o.dumpStore, "--dump-store"},
        {o.backup.has_value(), "--backup"},
        {o.script.has_value(), "--script"},
        {o.screenshot.has_value(), "--screenshot"},
        {o.dumpScene.has_value(), "--dump-scene"},
        {o.listNotifications, "--list-notifications"},
        {o.deliverNotifications, "--deliver-notifications"},
        {o.version, "--version"},
        {o.help, "--help"},
    };
    for (const auto& option : refused) {
        if (option.given) {
            r.error = std::string(option.name) + " is not an option of the browser game";
            return r;
        }
    }
    r.options = parsed.options;
    return r;
}

std::string PageLine(std::string line) {
    constexpr std::string_view kSeeHelp = " (see --help)";
    for (size_t at = line.find(kSeeHelp); at != std::string::npos; at = line.find(kSeeHelp, at))
        line.erase(at, kSeeHelp.size());
    return line;
}
