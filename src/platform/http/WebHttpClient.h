#pragma once
// GET requests through the browser's fetch (browser build only), with the desktop client's
// limits and checks: only http and https, for the request and the address it ended at; a
// time-out for the answer to begin and one for the whole transfer; a body longer than its
// request's limit fails the request. No cookies are sent. Answers are handed to their
// callbacks on the main thread, in Deliver.
//
// Pictures (answers of type image/*) are kept in the browser's Cache Storage and served from
// there the next time they are asked for, so the cross-promotion's pictures load once.
//
// What the browser decides itself: TLS is always verified, and redirects are followed up to
// the browser's own limit (a page can't count them).
#include <vector>

#include "platform/http/CurlHttpClient.h"
#include "platform/http/HttpClient.h"

namespace platform {

class WebHttpClient final : public HttpClient {
public:
    using Limits = CurlHttpClient::Limits;
    static constexpr const char* PICTURE_CACHE = "vortalux-pictures";

    explicit WebHttpClient(Limits limits);
    WebHttpClient() : WebHttpClient(Limits{}) {}
    // Ends transfers under way; their callbacks are not called.
    ~WebHttpClient() override;

    bool Present() const override { return true; }
    void Get(const std::string& url, size_t maxBytes, Done done) override;
    void Deliver() override;

private:
    struct Job {
        int id = 0;  // 0: refused before any transfer
        std::string url;
        Done done;
        Response refused;
    };
    Response Collect(int id) const;

    Limits _limits;
    std::vector<Job> _jobs;
};

}  // namespace platform
