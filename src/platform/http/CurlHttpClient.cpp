/*
 * Fetches addresses on one worker thread and hands the answers over on whichever thread calls
 * Deliver. Get puts a job in _waiting, Work takes the oldest, runs Fetch with the lock released
 * and moves the job to _finished, and Deliver empties that queue and runs the handlers. _mutex
 * guards both queues and _inFlight; _stopping is also read without it, by the progress callback
 * during a transfer. Without calls to Deliver no handler runs.
 */
#include "platform/http/CurlHttpClient.h"

#include <curl/curl.h>

#include <cctype>

#include "engine/OutsideText.h"
#include "engine/Log.h"
#include "engine/RuntimeLibrary.h"
#include "platform/BuildSettings.h"

namespace platform {

namespace {

// State the two callbacks share for one transfer. It lives on Fetch's stack and body points into
// the response, so both must outlast perform.
struct Transfer {
    std::string* body;
    size_t maxBytes;
    bool tooLong = false;
    const std::atomic<bool>* stopping;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // An answer of exactly maxBytes passes: with a limit of 10 and 6 held, 4 more are taken and 5
    // are refused. The flag lets Fetch tell this stop from other write errors.
    if (t->body->size() + n > t->maxBytes) {
        t->tooLong = true;
        return 0;  // ends the transfer
    }
    t->body->append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Any value but 0 makes libcurl abort, so closing the client need not sit out the time limit.
    return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
}

// libcurl, loaded by the worker at the first request: a run that fetches nothing never
// loads it. The header gives the types; these are the functions the client calls.
struct Curl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
};

// The loaded library's functions, or nullptr and why it could not be loaded.
const Curl* LoadCurl(std::string& why) {
    static engine::RuntimeLibrary library(build::CURL_SONAME);
    static Curl curl;
    const bool loaded = library.Open(
        [](engine::RuntimeLibrary& l) {
            const bool found = l.Find(curl.globalInit, "curl_global_init") && l.Find(curl.init, "curl_easy_init") &&
                               l.Find(curl.setopt, "curl_easy_setopt") && l.Find(curl.perform, "curl_easy_perform") &&
                               l.Find(curl.getinfo, "curl_easy_getinfo") && l.Find(curl.cleanup, "curl_easy_cleanup") &&
                               l.Find(curl.strerror, "curl_easy_strerror");
            // Once, before the first transfer; only this worker's thread uses libcurl.
            return found && curl.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        },
        why);
    return loaded ? &curl : nullptr;
}

}  // namespace

std::string CurlHttpClient::Scheme(const std::string& url) { return UrlScheme(url); }

CurlHttpClient::CurlHttpClient(Limits limits) : _limits(limits) {
    _worker = std::thread([this] { Work(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under the lock, or the worker could test the condition, miss the notify and then
        // sleep on while join waits. Jobs not yet delivered are dropped and their handlers never
        // run.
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
    // A job being fetched is in neither queue, so _inFlight counts it. Jobs that Deliver has taken
    // out are no longer counted, even while their handlers run.
    return _waiting.size() + _finished.size() + _inFlight;
}

void CurlHttpClient::Deliver() {
    std::deque<Job> finished;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Swapped out so that handlers run without the lock and may call Get, which would
        // otherwise lock the same mutex twice.
        finished.swap(_finished);
    }
    for (Job& job : finished) {
        if (!job.response.ok) engine::Log(engine::LogLevel::Warning, "http: GET " + engine::OutsideText(job.url) + " failed: " + engine::OutsideText(job.response.error));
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
    const Curl* api = LoadCurl(r.error);
    if (!api) return r;
    CURL* curl = api->init();
    if (!curl) {
        r.error = "libcurl could not start a transfer";
        return r;
    }
    Transfer transfer{&r.body, maxBytes, false, &_stopping};
    char errorText[CURL_ERROR_SIZE] = {0};
    api->setopt(curl, CURLOPT_URL, url.c_str());
    api->setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api->setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api->setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api->setopt(curl, CURLOPT_MAXREDIRS, _limits.maxRedirects);
    api->setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api->setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    api->setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, _limits.connectTimeoutMs);
    api->setopt(curl, CURLOPT_TIMEOUT_MS, _limits.totalTimeoutMs);
    api->setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Turns down an answer whose announced length is over the limit; OnData catches those that
    // announce none.
    api->setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    api->setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    api->setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress is off by default, and OnProgress would then never be called.
    api->setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api->setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api->setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    api->setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    api->setopt(curl, CURLOPT_USERAGENT, "VORTALUX");
    const CURLcode rc = api->perform(curl);
    api->getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    api->cleanup(curl);
    // Asked first because a stop in OnData also makes rc an error, with a message that would not
    // mention the limit.
    if (transfer.tooLong || rc == CURLE_FILESIZE_EXCEEDED) {
        r.body.clear();
        r.error = "the answer is longer than " + std::to_string(maxBytes) + " bytes";
    } else if (rc != CURLE_OK) {
        r.body.clear();
        r.error = errorText[0] ? errorText : api->strerror(rc);
    } else if (r.status < 200 || r.status > 299) {
        // The body is kept here, unlike in the branches above, so the handler can still read what
        // the server sent with the error.
        r.error = "HTTP status " + std::to_string(r.status);
    } else {
        r.ok = true;
    }
    return r;
}

}  // namespace platform
