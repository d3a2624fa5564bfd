/*
 * Runs transfers in JavaScript and polls them from C++. Get starts a job and keeps its id; the
 * script's async function fills the job in between the program's turns; Deliver looks at each
 * job's state, copies a finished answer into C++ memory, forgets the id and calls back last.
 * Script ids start at 1, which leaves 0 for requests refused without a transfer. The small reading
 * functions need an id still in the table, so Collect has to run before vortalux_http_forget.
 */
#include "platform/http/WebHttpClient.h"

#include <emscripten.h>

#include "engine/Log.h"

// The transfers live in Module.vortaluxHttp.jobs by id: state 0 while running, 1 when done.
EM_JS(int, vortalux_http_start, (const char* urlText, double maxBytes, double connectMs, double totalMs,
                                 const char* cacheName), {
    var http = Module.vortaluxHttp || (Module.vortaluxHttp = {next: 1, jobs: {}});
    var id = http.next++;
    var url = UTF8ToString(urlText);
    var cacheKey = UTF8ToString(cacheName);
    var controller = typeof AbortController === "function" ? new AbortController() : null;
    var job = {state: 0, status: 0, ok: false, body: new Uint8Array(0), error: "", started: false, controller: controller};
    http.jobs[id] = job;
    var why = "";
    function stop(reason) {
        // A timer that fires after the job is done changes nothing. The reason is noted before the
        // abort because the aborted fetch rejects with the browser's own wording, and finish
        // prefers why.
        if (job.state !== 0) return;
        why = reason;
        if (controller) controller.abort();
    }
    var connectTimer = setTimeout(function() { if (!job.started) stop("no answer within " + connectMs + " ms"); }, connectMs);
    var totalTimer = setTimeout(function() { stop("the transfer took longer than " + totalMs + " ms"); }, totalMs);
    function finish(error) {
        clearTimeout(connectTimer);
        clearTimeout(totalTimer);
        // An empty error leaves ok and error as already set, so a 404 keeps its "HTTP status 404".
        if (error) {
            job.ok = false;
            job.body = new Uint8Array(0);
            job.error = why || error;
        }
        // State 1 means finished, failures included; ok tells them apart.
        job.state = 1;
    }
    function webScheme(address) {
        try {
            // The protocol comes back lower-cased with its colon. An address that can't be parsed
            // throws and counts as not web.
            var p = new URL(address).protocol;
            return p === "http:" || p === "https:";
        } catch (e) {
            return false;
        }
    }
    (async function() {
        var cache = null, response = null, fromCache = false;
        try {
            if (typeof caches === "object") {
                cache = await caches.open(cacheKey);
                response = await cache.match(url);
                fromCache = !!response;
            }
        } catch (e) {
            // A cache that can't be opened or read only means an ordinary fetch; with cache null,
            // nothing is stored later either.
            cache = null;
        }
        if (!response) {
            response = await fetch(url, {method: "GET", credentials: "omit", redirect: "follow",
                                         signal: controller ? controller.signal : undefined});
        }
        // fetch resolves once the headers are in, before the body, so from here on only the total
        // timer can end the transfer.
        job.started = true;
        job.status = response.status;
        // A response made with new Response, like those put in the cache below, has an empty url
        // and passes by this check.
        if (response.url && !webScheme(response.url)) throw new Error("redirected to an address that is not http or https");
        // A missing header becomes 0 and passes, so this is only an early way out; the count kept
        // while reading is what bounds the body.
        var declared = Number(response.headers.get("Content-Length"));
        if (declared > maxBytes) throw new Error("the answer is longer than " + maxBytes + " bytes");
        var chunks = [], length = 0;
        if (response.body && response.body.getReader) {
            var reader = response.body.getReader();
            for (;;) {
                var chunk = await reader.read();
                if (chunk.done) break;
                length += chunk.value.length;
                // Tested before the chunk is kept: with maxBytes 1000 and chunks of 600 and 500,
                // length reaches 1100 at the second, and the request fails with 600 bytes held.
                if (length > maxBytes) {
                    // cancel returns a promise of its own; its rejection is swallowed here, or it
                    // would surface as an unhandled one.
                    reader.cancel().catch(function() {});
                    throw new Error("the answer is longer than " + maxBytes + " bytes");
                }
                chunks.push(chunk.value);
            }
        } else {
            var whole = new Uint8Array(await response.arrayBuffer());
            if (whole.length > maxBytes) throw new Error("the answer is longer than " + maxBytes + " bytes");
            chunks.push(whole);
            length = whole.length;
        }
        var body = new Uint8Array(length), at = 0;
        for (var i = 0; i < chunks.length; ++i) { body.set(chunks[i], at); at += chunks[i].length; }
        job.body = body;
        job.ok = response.status >= 200 && response.status <= 299;
        if (!job.ok) job.error = "HTTP status " + response.status;
        var type = response.headers.get("Content-Type") || "";
        // Only a fresh 2xx picture is stored, never one just read from the cache. A failed put is
        // ignored, since the body is already in hand.
        if (job.ok && cache && !fromCache && type.indexOf("image/") === 0) {
            try {
                await cache.put(url, new Response(body, {status: 200, headers: {"Content-Type": type}}));
            } catch (e) {}
        }
        finish("");
    })().catch(function(e) { finish((e && e.message) || String(e)); });
    return id;
});

EM_JS(int, vortalux_http_state, (int id), {
    var job = Module.vortaluxHttp && Module.vortaluxHttp.jobs[id];
    return job ? job.state : -1;
});

EM_JS(int, vortalux_http_status, (int id), { return Module.vortaluxHttp.jobs[id].status; });
EM_JS(int, vortalux_http_ok, (int id), { return Module.vortaluxHttp.jobs[id].ok ? 1 : 0; });
EM_JS(double, vortalux_http_body_length, (int id), { return Module.vortaluxHttp.jobs[id].body.length; });
EM_JS(void, vortalux_http_read_body, (int id, char* out), { HEAPU8.set(Module.vortaluxHttp.jobs[id].body, out); });
EM_JS(int, vortalux_http_error_length, (int id), { return lengthBytesUTF8(Module.vortaluxHttp.jobs[id].error); });
EM_JS(void, vortalux_http_read_error, (int id, char* out, int size), {
    stringToUTF8(Module.vortaluxHttp.jobs[id].error, out, size);
});

EM_JS(void, vortalux_http_forget, (int id, int abort), {
    var http = Module.vortaluxHttp;
    var job = http && http.jobs[id];
    if (!job) return;
    if (abort && job.state === 0 && job.controller) job.controller.abort();
    delete http.jobs[id];
});

namespace platform {

WebHttpClient::WebHttpClient(Limits limits) : _limits(limits) {}

WebHttpClient::~WebHttpClient() {
    // The job table belongs to the page and outlives this client, so ids left in it would keep
    // their bodies there.
    for (const Job& job : _jobs)
        if (job.id != 0) vortalux_http_forget(job.id, 1);
}

void WebHttpClient::Get(const std::string& url, size_t maxBytes, Done done) {
    const std::string scheme = UrlScheme(url);
    Job job{0, url, std::move(done), {}};
    if (scheme != "http" && scheme != "https") {
        // Refused without a transfer; answered at the next Deliver like any other.
        job.refused.error = "only http and https addresses are fetched";
    } else {
        // The script copies both strings before it returns, so the pointers needn't outlive the
        // call.
        job.id = vortalux_http_start(url.c_str(), double(maxBytes), double(_limits.connectTimeoutMs),
                                     double(_limits.totalTimeoutMs), PICTURE_CACHE);
    }
    _jobs.push_back(std::move(job));
}

// The finished transfer's answer (its limits were checked while it ran).
HttpClient::Response WebHttpClient::Collect(int id) const {
    Response r;
    r.status = vortalux_http_status(id);
    r.ok = vortalux_http_ok(id) == 1;
    r.body.resize(size_t(vortalux_http_body_length(id)));
    if (!r.body.empty()) vortalux_http_read_body(id, r.body.data());
    const int errorLength = vortalux_http_error_length(id);
    if (errorLength > 0) {
        // stringToUTF8 writes a closing zero within the size it is given, hence one byte more than
        // the text, cut off again afterwards.
        std::string error(size_t(errorLength) + 1, '\0');
        vortalux_http_read_error(id, error.data(), errorLength + 1);
        error.resize(size_t(errorLength));
        r.error = std::move(error);
    }
    // An error page's bytes were read too, but a failed answer carries only its status and error.
    if (!r.ok) r.body.clear();
    return r;
}

void WebHttpClient::Deliver() {
    std::vector<std::pair<Job, Response>> finished;
    for (size_t i = 0; i < _jobs.size();) {
        Job& job = _jobs[i];
        // A refused job has no transfer to wait for and counts as finished. A state of -1 means
        // the id has left the table, reported below as lost.
        const int state = job.id != 0 ? vortalux_http_state(job.id) : 1;
        if (state == 0) {
            ++i;
            continue;
        }
        Response response = job.refused;
        if (job.id != 0) {
            if (state == 1) response = Collect(job.id);
            else response.error = "the transfer was lost";
            vortalux_http_forget(job.id, 0);
        }
        finished.emplace_back(std::move(job), std::move(response));
        // The next job slides into place i, so i stays: erasing 0 from jobs A and B puts B at 0.
        _jobs.erase(_jobs.begin() + long(i));
    }
    // Callbacks last: one may ask for another transfer.
    for (auto& [job, response] : finished) {
        if (!response.ok) engine::Log(engine::LogLevel::Warning, "http: GET " + job.url + " failed: " + response.error);
        if (job.done) job.done(response);
    }
}

}  // namespace platform
