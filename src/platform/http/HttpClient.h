#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// GET requests whose answers come back on the main thread (through Deliver, which the host
// calls between frames).
class HttpClient {
public:
    struct Response {
        bool ok = false;        // a 2xx answer within the limits
        long status = 0;        // HTTP status, 0 when no answer came
        std::string body;       // the answer's bytes
        std::string error;      // why it failed, for the log
    };
    using Done = std::function<void(const Response&)>;

    virtual ~HttpClient() = default;
    virtual bool Present() const = 0;
    // maxBytes bounds the body: a longer answer fails.
    virtual void Get(const std::string& url, size_t maxBytes, Done done) = 0;
    // Hands finished answers to their callbacks; called on the main thread once a frame.
    virtual void Deliver() = 0;
};

// The scheme of an address, lower-cased ("" when it has none).
std::string UrlScheme(const std::string& url);

// No network: every request fails at the next Deliver.
class NullHttpClient : public HttpClient {
public:
    bool Present() const override { return false; }
    void Get(const std::string& url, size_t maxBytes, Done done) override;
    void Deliver() override;

private:
    std::function<void()> _pending;
};

}  // namespace platform
