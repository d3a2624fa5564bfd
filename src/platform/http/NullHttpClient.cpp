/*
 * Reads an address's scheme, and fails each request without a network: Get wraps the closure
 * already waiting inside a new one, and Deliver runs the chain, oldest request first.
 */
#include "platform/http/HttpClient.h"

#include <cctype>

#include "engine/Log.h"

namespace platform {

std::string UrlScheme(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return "";
        scheme += char(std::tolower(c));
    }
    // A scheme must begin with a letter, so "1a:b" gives "".
    return std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : "";
}

void NullHttpClient::Get(const std::string& url, size_t, Done done) {
    engine::LogOnce(engine::LogLevel::Info, "http: no network client in this run");
    auto previous = std::move(_pending);
    _pending = [previous, url, done] {
        if (previous) previous();
        if (done) done(Response{false, 0, {}, "no network client: " + url});
    };
}

void NullHttpClient::Deliver() {
    auto pending = std::move(_pending);
    // Cleared before the chain runs, so a Get made by a callback waits for the next Deliver.
    _pending = nullptr;
    if (pending) pending();
}

}  // namespace platform
