#pragma once
// GET requests through libcurl on one worker thread; each answer is handed to its callback
// on the main thread, in Deliver. Only http and https, for the request and every redirect;
// TLS peers and host names verified; connect and total time-outs; a body longer than its
// request's limit fails the request.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/http/HttpClient.h"

namespace platform {

class CurlHttpClient : public HttpClient {
public:
    struct Limits {
        long connectTimeoutMs = 10000;
        long totalTimeoutMs = 30000;
        long maxRedirects = 5;
    };
    explicit CurlHttpClient(Limits limits);
    CurlHttpClient() : CurlHttpClient(Limits{}) {}
    // Ends transfers under way; their callbacks are not called.
    ~CurlHttpClient() override;

    bool Present() const override { return true; }
    void Get(const std::string& url, size_t maxBytes, Done done) override;
    void Deliver() override;
    // Requests not yet handed back.
    size_t Pending() const;

    // The scheme of an address, lower-cased ("" when it has none).
    static std::string Scheme(const std::string& url);

private:
    struct Job {
        std::string url;
        size_t maxBytes = 0;
        Done done;
        Response response;
    };
    void Work();
    Response Fetch(const std::string& url, size_t maxBytes);

    Limits _limits;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _waiting, _finished;
    size_t _inFlight = 0;
    std::atomic<bool> _stopping{false};
    std::thread _worker;
};

}  // namespace platform
