// The libcurl client against a web server on the loopback address: answers on the calling
// thread at Deliver, and the limits on what it fetches.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/http/CurlHttpClient.h"
#include "engine/Log.h"

using namespace std::chrono_literals;
using platform::CurlHttpClient;
using Response = platform::HttpClient::Response;

namespace {

// Construction returns once the server is listening, so a test can ask for a Url straight away.
// The slow handlers poll release from the server's own threads, hence the atomic, and the
// destructor sets it to end them early.
class LoopbackServer {
public:
    LoopbackServer() {
        _server.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("a|b", "text/plain"); });
        // Sends 102400 bytes, more than the 65536 the table below allows for it.
        _server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100 * 1024, 'x'), "text/plain");
        });
        _server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        _server.Get("/to-text", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
        _server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        _server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Answers after 400 ms, or once released.
            const auto until = std::chrono::steady_clock::now() + 400ms;
            while (!release && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
            res.set_content("late", "text/plain");
        });
        _server.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            // Answers only once released (or after 10 s).
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (!release && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
            res.set_content("late", "text/plain");
        });
        // Binding happens here, before the thread starts, so port is set by the time anyone calls
        // Url. The wait that follows also makes sure that a destructor run soon afterwards finds a
        // running server to stop.
        port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~LoopbackServer() {
        // Comes before stop and join: a handler still sleeping in /hang would otherwise keep the
        // server's thread, and so join, waiting for up to 10 s.
        release = true;
        _server.stop();
        _thread.join();
    }
    // Joined without a separator, so path brings its own leading slash.
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    int port = 0;
    std::atomic<bool> release{false};

private:
    httplib::Server _server;
    std::thread _thread;
};

// Delivers until the answer came (on this thread) or 5 s passed.
Response Get(CurlHttpClient& http, const std::string& url, size_t maxBytes) {
    std::optional<Response> answer;
    const auto caller = std::this_thread::get_id();
    // The callback runs inside the Deliver calls below, on this same thread, which is why answer
    // needs no lock.
    http.Get(url, maxBytes, [&](const Response& r) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        answer = r;
    });
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!answer && std::chrono::steady_clock::now() < until) {
        http.Deliver();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(answer) << url;
    // EXPECT_TRUE does not stop the test, so a missing answer must still give the caller a
    // Response to look at.
    return answer.value_or(Response{});
}

}  // namespace

TEST(CurlHttpClient, AnswersAndRefusalsComeBackAtDeliver) {
    engine::SetLogSink([](engine::LogLevel, const std::string&) {});
    LoopbackServer server;
    CurlHttpClient http;
    struct Case {
        std::string url;
        size_t maxBytes;
        bool ok;
        const char* body;
        const char* error;  // part of the reason, for failures
    };
    // A followed redirect counts as the answer of its target, so /to-text gives the body of /text.
    // A redirect out of http is refused like a file address given directly.
    const Case cases[] = {
        {server.Url("/text"), 1024, true, "a|b", ""},
        {server.Url("/to-text"), 1024, true, "a|b", ""},
        {server.Url("/missing"), 1024, false, "", "404"},
        {server.Url("/big"), 64 * 1024, false, "", "longer than 65536"},
        {server.Url("/to-file"), 1024, false, "", ""},
        {"file:///etc/passwd", 1024, false, "", "only http and https"},
        {"ftp://127.0.0.1/x", 1024, false, "", "only http and https"},
        {"javascript:alert(1)", 1024, false, "", "only http and https"},
        {"http://127.0.0.1:1/", 1024, false, "", ""},  // nobody listens
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const Response r = Get(http, c.url, c.maxBytes);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        EXPECT_EQ(r.body, c.body);
        if (!c.ok) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
    // Get waited for the answer of each case, so a request still counted here would be one that
    // was answered but not forgotten.
    EXPECT_EQ(http.Pending(), 0u);
    engine::SetLogSink(nullptr);
}

TEST(CurlHttpClient, EndingWithARequestUnderWayNeitherWaitsForItNorAnswersIt) {
    LoopbackServer server;
    // Declared outside the client's block, so that a callback made while the client is being
    // destroyed would still write to a living variable and be noticed.
    bool answered = false;
    const auto before = std::chrono::steady_clock::now();
    {
        CurlHttpClient http;
        http.Get(server.Url("/hang"), 1024, [&](const Response&) { answered = true; });
        std::this_thread::sleep_for(50ms);  // the transfer is under way
    }
    // libcurl asks whether to go on at least once a second while a transfer idles.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2500ms);
    EXPECT_FALSE(answered);
}

TEST(CurlHttpClient, TheTotalTimeOutEndsASlowAnswer) {
    engine::SetLogSink([](engine::LogLevel, const std::string&) {});
    LoopbackServer server;
    CurlHttpClient http(CurlHttpClient::Limits{1000, 150, 5});
    // The server holds this answer for 400 ms and the helper waits up to 5 s, so the failure has
    // to come from the client's own limits and not from the helper giving up.
    const Response r = Get(http, server.Url("/slow"), 1024);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    engine::SetLogSink(nullptr);
}
