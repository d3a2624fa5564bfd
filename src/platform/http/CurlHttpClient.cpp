#include "platform/http/CurlHttpClient.h"

#include <curl/curl.h>

#include <cctype>

#include "engine/OutsideText.h"
#include "platform/log/Log.h"

namespace platform {

namespace {

struct Transfer {
    std::string* body;
    size_t maxBytes;
    bool tooLong = false;
    const std::atomic<bool>* stopping;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body->size() + n > t->maxBytes) {
        t->tooLong = true;
        return 0;  // ends the transfer
    }
    t->body->append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

std::string CurlHttpClient::Scheme(const std::string& url) { return UrlScheme(url); }

CurlHttpClient::CurlHttpClient(Limits limits) : _limits(limits) {
    static CurlGlobal global;  // before the first thread, once per program
    _worker = std::thread([this] { Work(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_worker.joinable()) _worker.join();
}

void CurlHttpClient::Get(const std::string& url, size_t maxBytes, Done done) {
    const std::string scheme = Scheme(url);
    std::lock_guard<std::mutex> lock(_mutex);
    if (scheme != "http" && scheme != "https") {
        // Refused without a transfer; answered at the next Deliver like any other.
        Job job{url, maxBytes, std::move(done), {}};
        job.response.error = "only http and https addresses are fetched";
        _finished.push_back(std::move(job));
        return;
    }
    _waiting.push_back(Job{url, maxBytes, std::move(done), {}});
    _wake.notify_one();
}

size_t CurlHttpClient::Pending() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _waiting.size() + _finished.size() + _inFlight;
}

void CurlHttpClient::Deliver() {
    std::deque<Job> finished;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        finished.swap(_finished);
    }
    for (Job& job : finished) {
        if (!job.response.ok) Log("http: GET " + engine::OutsideText(job.url) + " failed: " + engine::OutsideText(job.response.error));
        if (job.done) job.done(job.response);
    }
}

void CurlHttpClient::Work() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (true) {
        _wake.wait(lock, [this] { return _stopping || !_waiting.empty(); });
        if (_stopping) return;
        Job job = std::move(_waiting.front());
        _waiting.pop_front();
        ++_inFlight;
        lock.unlock();
        job.response = Fetch(job.url, job.maxBytes);
        lock.lock();
        --_inFlight;
        if (!_stopping) _finished.push_back(std::move(job));
    }
}

HttpClient::Response CurlHttpClient::Fetch(const std::string& url, size_t maxBytes) {
    Response r;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "libcurl could not start a transfer";
        return r;
    }
    Transfer transfer{&r.body, maxBytes, false, &_stopping};
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, _limits.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, _limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, _limits.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "VORTALUX");
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(curl);
    if (transfer.tooLong || rc == CURLE_FILESIZE_EXCEEDED) {
        r.body.clear();
        r.error = "the answer is longer than " + std::to_string(maxBytes) + " bytes";
    } else if (rc != CURLE_OK) {
        r.body.clear();
        r.error = errorText[0] ? errorText : curl_easy_strerror(rc);
    } else if (r.status < 200 || r.status > 299) {
        r.error = "HTTP status " + std::to_string(r.status);
    } else {
        r.ok = true;
    }
    return r;
}

}  // namespace platform
