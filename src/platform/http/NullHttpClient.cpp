/*
 * Fails requests without touching a network, holding them as one chained function until Deliver.
 */
#include "platform/http/HttpClient.h"
#include "platform/log/Log.h"

namespace platform {

void NullHttpClient::Get(const std::string& url, size_t, Done done) {
    LogOnce("http: no network client in this run");
    auto previous = std::move(_pending);
    // Runs the earlier requests first, keeping call order.
    _pending = [previous, url, done] {
        if (previous) previous();
        if (done) done(Response{false, 0, {}, "no network client: " + url});
    };
}

void NullHttpClient::Deliver() {
    // Taken out before running, so a Get from a callback waits for the next Deliver.
    auto pending = std::move(_pending);
    _pending = nullptr;
    if (pending) pending();
}

}  // namespace platform
