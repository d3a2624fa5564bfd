/*
 * Keeps named texts in the browser, in IndexedDB where it can be opened and in localStorage
 * otherwise. Open() starts an asynchronous read, and Opened() is polled until it names one of the
 * two; only then should a WebItemStorage be built, since its constructor fixes the choice. With
 * IndexedDB, reads come from the copy in _items, while Put changes that copy at once and leaves a
 * numbered transaction running, whose end WritesCompleted() and LateFailure() tell later. With
 * localStorage, reads and writes go straight to the browser and their results are final.
 */
#include "platform/store/WebItemStorage.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/Log.h"

// The browser side: extern "C" functions at file scope, as EM_JS makes them. Their state is
// Module.vortaluxItems:
//   state      0 while reading, 1 IndexedDB, 2 localStorage
//   items      IndexedDB: what was read at the start, [name, text] pairs (dropped once copied)
//   asked, done, failures   the writes asked, those completed (a set until they are in order),
//              and why the failed ones failed (the latest 64)
//   busy       transactions on their way (the move from localStorage too)
//   idle()     a promise resolved once none is on its way (the test object's frames wait for it)
EM_JS(void, vortalux_items_open, (), {
    if (Module.vortaluxItems) return;
    var s = Module.vortaluxItems = {state: 0, items: [], asked: 0, completed: 0, done: {}, failures: {}, busy: 0,
                                    waiters: [], db: null, note: "", hold: false, held: [], times: []};
    // An item whose write failed on storage (a full quota) is written again each second, as
    // asked last, until it is stored: whoever wrote it learns of it only through the save.
    s.unstored = {};
    s.retrying = false;
    s.keepTrying = function(key, value) {
        // A text already waiting here may be newer than the one that just failed, because
        // vortalux_items_put overwrites the entry, so it is kept. The own-property test is needed
        // since null is a real entry: a removal still to be done.
        if (!Object.prototype.hasOwnProperty.call(s.unstored, key)) s.unstored[key] = value;
        // One timer serves all names: those that fail while it is pending only join unstored and
        // are written in the same round.
        if (s.retrying) return;
        s.retrying = true;
        setTimeout(function() {
            s.retrying = false;
            Object.keys(s.unstored).forEach(function(name) {
                var text = s.unstored[name];
                s.busy++;
                try {
                    var tx = s.db.transaction("items", "readwrite", {durability: "strict"});
                    if (text === null) tx.objectStore("items").delete(name);
                    else tx.objectStore("items").put(text, name);
                    tx.oncomplete = function() {
                        // Only the text this transaction wrote is struck off. If a later put
                        // replaced the entry meanwhile, it stays for that later write to settle.
                        if (s.unstored[name] === text) delete s.unstored[name];
                        s.finished();
                    };
                    tx.onabort = function() { s.finished(); s.keepTrying(name, text); };
                } catch (e) {
                    // busy was raised before the try, so a throw has to lower it here, or idle()
                    // would never resolve.
                    s.finished();
                    s.keepTrying(name, text);
                }
            });
        }, 1000);
    };
    s.idle = function() {
        if (s.busy === 0) return Promise.resolve();
        return new Promise(function(resolve) { s.waiters.push(resolve); });
    };
    s.finished = function() {
        if (--s.busy > 0) return;
        // The list is swapped for an empty one before it is run, so a promise asked for later
        // waits for its own round.
        var waiters = s.waiters;
        s.waiters = [];
        waiters.forEach(function(resolve) { resolve(); });
    };
    var useLocalStorage = function(why) {
        s.state = 2;
        s.note = why;
        console.warn("storage: " + why + "; progress is kept in localStorage, which a browser killed within seconds of a move can lose");
        if (typeof Module.onStorageKind === "function") Module.onStorageKind("localStorage", why);
    };
    var legacyItems = function() {
        // The names are gathered before anything is moved: removing items while walking
        // localStorage by index would shift the rest and skip some. Access can throw when the
        // browser denies storage, and then the names found so far are returned.
        var names = [];
        try {
            for (var i = 0; i < window.localStorage.length; ++i) {
                var name = window.localStorage.key(i);
                if (name && name.indexOf("vortalux.") === 0) names.push(name);
            }
        } catch (e) {
        }
        return names;
    };
    // Items of an earlier build's localStorage: moved into IndexedDB, removed there once stored.
    var moveLegacy = function(read) {
        var moving = [];
        legacyItems().forEach(function(name) {
            var text = null;
            try { text = window.localStorage.getItem(name); } catch (e) { return; }
            if (text === null) return;
            // When both stores have the item, the IndexedDB text wins and the localStorage copy is
            // dropped.
            if (Object.prototype.hasOwnProperty.call(read, name)) {
                try { window.localStorage.removeItem(name); } catch (e) {}
                return;
            }
            // Entered into read right away, so the game starts with this text even if the
            // transaction below fails.
            read[name] = text;
            moving.push([name, text]);
        });
        if (moving.length === 0) return;
        s.busy++;
        try {
            var tx = s.db.transaction("items", "readwrite", {durability: "strict"});
            var store = tx.objectStore("items");
            moving.forEach(function(item) { store.put(item[1], item[0]); });
            tx.oncomplete = function() {
                moving.forEach(function(item) {
                    // Removal waits for the commit, so a page closed midway still has the item in
                    // localStorage. The comparison spares a text that another page has changed
                    // there since it was read.
                    try { if (window.localStorage.getItem(item[0]) === item[1]) window.localStorage.removeItem(item[0]); } catch (e) {}
                });
                console.log("storage: moved " + moving.length + " item(s) from localStorage into IndexedDB");
                s.finished();
            };
            tx.onabort = function() {
                console.warn("storage: items could not be moved from localStorage (" + (tx.error && tx.error.name) + "); they stay there and are moved at a later start");
                s.finished();
            };
        } catch (e) {
            console.warn("storage: items could not be moved from localStorage (" + e.name + ")");
            s.finished();
        }
    };
    var opened = function(db) {
        s.db = db;
        // An open connection would block another page that wants to upgrade or delete the
        // database. Once closed, transaction() throws, and vortalux_items_put answers 2.
        db.onversionchange = function() { db.close(); };
        var tx;
        try { tx = db.transaction("items", "readonly"); } catch (e) { useLocalStorage("IndexedDB can't be read (" + e.name + ")"); return; }
        var store = tx.objectStore("items");
        // Both requests run in one read-only transaction and both results come in key order, so
        // keys.result[i] belongs to values.result[i].
        var keys = store.getAllKeys();
        var values = store.getAll();
        tx.oncomplete = function() {
            var read = {};
            for (var i = 0; i < keys.result.length; ++i) {
                var value = values.result[i];
                read[String(keys.result[i])] = typeof value === "string" ? value : String(value);
            }
            // Has to come before items is built, because it adds the moved texts to read.
            moveLegacy(read);
            s.items = Object.keys(read).map(function(name) { return [name, read[name]]; });
            s.state = 1;
            if (typeof Module.onStorageKind === "function") Module.onStorageKind("IndexedDB", "");
        };
        tx.onabort = function() { useLocalStorage("IndexedDB can't be read (" + (tx.error && tx.error.name) + ")"); };
    };
    if (typeof indexedDB !== "object" || !indexedDB) {
        useLocalStorage("this browser has no IndexedDB");
        return;
    }
    try {
        var request = indexedDB.open("vortalux", 1);
        // Runs only when the browser has no such database yet. The store has no key path, which is
        // why each put passes the name as its second argument.
        request.onupgradeneeded = function() { request.result.createObjectStore("items"); };
        request.onsuccess = function() { opened(request.result); };
        request.onerror = function() { useLocalStorage("IndexedDB refuses this page (" + (request.error && request.error.name) + ")"); };
        request.onblocked = function() { useLocalStorage("IndexedDB is held by another page of this site"); };
    } catch (e) {
        useLocalStorage("IndexedDB refuses this page (" + e.name + ")");
    }
});

// Also 0 before vortalux_items_open has run, so Opened() answers Pending then.
EM_JS(int, vortalux_items_state, (), { return Module.vortaluxItems ? Module.vortaluxItems.state : 0; });

EM_JS(int, vortalux_items_count, (), { return Module.vortaluxItems.items.length; });

// Field 0 the name, 1 the text of item i: its length in UTF-8 bytes, then its bytes.
EM_JS(int, vortalux_items_field_length, (int i, int field), {
    return lengthBytesUTF8(Module.vortaluxItems.items[i][field]);
});
// size includes the terminating zero: stringToUTF8 writes at most size - 1 bytes of text, so
// callers pass the length plus one.
EM_JS(void, vortalux_items_field_read, (int i, int field, char* out, int size), {
    stringToUTF8(Module.vortaluxItems.items[i][field], out, size);
});
EM_JS(void, vortalux_items_read_done, (), { Module.vortaluxItems.items = []; });

// One item written (text null: removed) in one transaction; 0 when asked (it completes
// later), 2 when IndexedDB refuses at once.
EM_JS(int, vortalux_items_put, (const char* name, const char* text, int length, double write), {
    var s = Module.vortaluxItems;
    var key = UTF8ToString(name);
    var value = text ? UTF8ToString(text, length) : null;
    var started = performance.now();
    var finish = function(error) {
        // While hold is set, the end of a transaction is parked in held: completed and busy stay
        // as they are until the parked function is run with hold cleared.
        if (s.hold) {
            s.held.push(function() { finish(error); });
            return;
        }
        s.times.push(performance.now() - started);
        if (s.times.length > 1000) s.times.shift();
        if (error) {
            var why = error.name === "QuotaExceededError" ? "the browser's storage quota is full" : "IndexedDB: " + (error.name || "the write failed");
            s.failures[write] = why;
            // Whole-number keys are listed in ascending order, so old[0] is the lowest write
            // number, and the 65th failure pushes that one out.
            var old = Object.keys(s.failures);
            if (old.length > 64) delete s.failures[old[0]];
            console.warn("storage: " + key + " not stored: " + why + "; written again until it is");
            s.keepTrying(key, value);
        } else if (s.unstored[key] === value) {
            delete s.unstored[key];
        }
        // A failed write counts as completed too, with its reason recorded first. completed
        // advances only over an unbroken run: if write 2 ends before write 1, done holds 2 and
        // completed stays 0; when write 1 ends, the loop passes both and completed becomes 2.
        s.done[write] = true;
        while (s.done[s.completed + 1]) {
            delete s.done[s.completed + 1];
            s.completed++;
        }
        s.finished();
    };
    if (Object.prototype.hasOwnProperty.call(s.unstored, key)) s.unstored[key] = value;  // retried as asked last
    var tx;
    try {
        // Strict durability asks the browser to report completion only once the data is flushed to
        // disk. Read-write transactions on the same store run in the order they were created, so
        // of two writes to one name the later one wins.
        tx = s.db.transaction("items", "readwrite", {durability: "strict"});
        if (value === null) tx.objectStore("items").delete(key);
        else tx.objectStore("items").put(value, key);
    } catch (e) {
        console.warn("storage: " + key + " not stored: IndexedDB: " + e.name);
        // Nothing has been counted yet: busy is untouched, and Put raises _asked only on 0. The
        // next write therefore takes the same number, and completed never waits at a gap.
        return 2;
    }
    s.busy++;
    tx.oncomplete = function() { finish(null); };
    tx.onabort = function() { finish(tx.error || {name: "AbortError"}); };
    if (typeof tx.commit === "function") tx.commit();
    return 0;
});

// Write numbers cross between C++ and JavaScript as doubles, which hold whole numbers exactly up
// to 2^53.
EM_JS(double, vortalux_items_completed, (), { return Module.vortaluxItems.completed; });
EM_JS(int, vortalux_items_busy, (), { return Module.vortaluxItems && Module.vortaluxItems.busy > 0 ? 1 : 0; });

// Why write failed, as its length in UTF-8 bytes (-1: it did not), then its text.
EM_JS(int, vortalux_items_failure_length, (double write), {
    var why = Module.vortaluxItems.failures[write];
    return why === undefined ? -1 : lengthBytesUTF8(why);
});
EM_JS(void, vortalux_items_failure_read, (double write, char* out, int size), {
    stringToUTF8(Module.vortaluxItems.failures[write], out, size);
});

// ---- localStorage ----------------------------------------------------------------------
// The length in UTF-8 bytes of the item's text; -1 without one; -3 when the storage can't be
// read. The text is then copied into memory the caller holds (nothing is allocated here).
EM_JS(int, vortalux_local_length, (const char* name), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(name));
        return text === null ? -1 : lengthBytesUTF8(text);
    } catch (e) {
        return -3;
    }
});

EM_JS(int, vortalux_local_read, (const char* name, char* out, int size), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(name));
        // Asked for a second time, since another page may have removed the item after its length
        // was taken.
        if (text === null) return -1;
        stringToUTF8(text, out, size);
        return 0;
    } catch (e) {
        return 2;
    }
});

EM_JS(int, vortalux_local_write, (const char* name, const char* text, int length), {
    try {
        // A null pointer means removal. An empty text still has a valid pointer, so it is stored
        // as an item.
        if (text) window.localStorage.setItem(UTF8ToString(name), UTF8ToString(text, length));
        else window.localStorage.removeItem(UTF8ToString(name));
        return 0;
    } catch (e) {
        // Browsers name a full storage differently, so several signs are accepted; any other error
        // is answered as unavailable.
        var full = e && (e.name === 'QuotaExceededError' || e.code === 22 || e.name === 'NS_ERROR_DOM_QUOTA_REACHED');
        return full ? 1 : 2;
    }
});

// Every name, one per line: its length in UTF-8 bytes (-3: the storage can't be read), then the text.
EM_JS(int, vortalux_local_names_length, (), {
    try {
        var names = [];
        for (var i = 0; i < window.localStorage.length; ++i) names.push(window.localStorage.key(i));
        // Kept on Module between the two calls, so that the length and the bytes copied later come
        // from the same list. vortalux_local_names_read drops it.
        Module.vortaluxItemNames = names.join('\n');
        return lengthBytesUTF8(Module.vortaluxItemNames);
    } catch (e) {
        return -3;
    }
});

EM_JS(void, vortalux_local_names_read, (char* out, int size), {
    stringToUTF8(Module.vortaluxItemNames || "", out, size);
    delete Module.vortaluxItemNames;
});

namespace platform {

namespace {

// Codes shared with the JavaScript above.
constexpr int kOk = 0, kFull = 1, kUnavailable = 2, kMissing = -1;

// On Ok, why is left as it was. Full comes only from localStorage: a full quota in IndexedDB shows
// when the transaction ends and is reported through LateFailure().
ItemStorage::Result Answer(int code, std::string& why) {
    switch (code) {
        case kOk: return ItemStorage::Result::Ok;
        case kFull: why = "the browser's storage quota is full"; return ItemStorage::Result::Full;
        default: why = "the browser refuses its storage"; return ItemStorage::Result::Unavailable;
    }
}

// The buffer has one byte more than the text for the terminating zero, which the resize then cuts
// off. For "é" the length is 2, the buffer 3 bytes and the result 2.
std::string Field(int i, int field) {
    const int length = vortalux_items_field_length(i, field);
    std::string text(size_t(length) + 1, '\0');
    vortalux_items_field_read(i, field, text.data(), length + 1);
    text.resize(size_t(length));
    return text;
}

}  // namespace

void WebItemStorage::Open() { vortalux_items_open(); }

WebItemStorage::OpenState WebItemStorage::Opened() {
    switch (vortalux_items_state()) {
        case 1: return OpenState::IndexedDb;
        case 2: return OpenState::LocalStorage;
        default: return OpenState::Pending;
    }
}

// Opened() is asked once, and Pending counts as localStorage here, so the object must not be built
// before the read has ended.
WebItemStorage::WebItemStorage() : _indexedDb(Opened() == OpenState::IndexedDb) {
    if (!_indexedDb) return;
    const int count = vortalux_items_count();
    for (int i = 0; i < count; ++i) _items[Field(i, 0)] = Field(i, 1);
    // The JavaScript list is emptied once copied, so a second object built on the same page would
    // start without these items.
    vortalux_items_read_done();
}

ItemStorage::Read WebItemStorage::Get(const std::string& name) const {
    Read read;
    if (_indexedDb) {
        // The copy already includes writes still under way and those that failed late, so a caller
        // reads back what it last set.
        auto it = _items.find(name);
        if (it != _items.end()) read.text = it->second;
        return read;
    }
    const int length = vortalux_local_length(name.c_str());
    if (length == kMissing) return read;
    // With a negative length nothing is allocated or read: -1 has returned above, and -3 becomes
    // kUnavailable.
    std::string text(length < 0 ? 0 : size_t(length) + 1, '\0');
    const int code = length < 0 ? kUnavailable : vortalux_local_read(name.c_str(), text.data(), length + 1);
    if (code == kMissing) return read;
    if (code != kOk) {
        read.result = Answer(code, read.why);
        return read;
    }
    text.resize(size_t(length));
    read.text = std::move(text);
    return read;
}

// A null text removes the item. With IndexedDB, Ok means only that the write was asked for; with
// localStorage it means that the browser has taken it.
ItemStorage::Result WebItemStorage::Put(const std::string& name, const std::string* text, std::string& why) {
    const char* bytes = text ? text->c_str() : nullptr;
    const int length = text ? int(text->size()) : 0;
    if (!_indexedDb) return Answer(vortalux_local_write(name.c_str(), bytes, length), why);
    // The number is taken only if the request is accepted. On refusal _asked and _items stay
    // unchanged, so Get still gives the previous text.
    if (vortalux_items_put(name.c_str(), bytes, length, double(_asked + 1)) != kOk) return Answer(kUnavailable, why);
    ++_asked;
    if (text) _items[name] = *text;
    else _items.erase(name);
    return Result::Ok;
}

ItemStorage::Result WebItemStorage::Set(const std::string& name, const std::string& text, std::string& why) {
    return Put(name, &text, why);
}

ItemStorage::Result WebItemStorage::Remove(const std::string& name, std::string& why) { return Put(name, nullptr, why); }

std::vector<std::string> WebItemStorage::Names() const {
    std::vector<std::string> names;
    if (_indexedDb) {
        for (const auto& [name, text] : _items) names.push_back(name);
        return names;
    }
    const int length = vortalux_local_names_length();
    // A storage that can't be read gives the same empty list as one without items.
    if (length <= 0) return names;
    std::string all(size_t(length) + 1, '\0');
    vortalux_local_names_read(all.data(), length + 1);
    all.resize(size_t(length));
    size_t start = 0;
    // Splits at each line break, the last name having none after it: "a\nbc" gives "a" from 0 to
    // 1, then start is 2, no further break is found, and "bc" ends the loop.
    while (true) {
        const size_t end = all.find('\n', start);
        names.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // localStorage hands out its keys in no defined order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// A localStorage write is over when Put returns, so nothing is ever outstanding there and _asked
// itself is the answer.
uint64_t WebItemStorage::WritesCompleted() const {
    return _indexedDb ? uint64_t(vortalux_items_completed()) : _asked;
}

// Gives nothing for a write that succeeded, is still running, or failed so long ago that its
// reason was pushed out. A reason stays even if a retry stores the text afterwards.
std::optional<std::string> WebItemStorage::LateFailure(uint64_t write) const {
    if (!_indexedDb) return std::nullopt;
    const int length = vortalux_items_failure_length(double(write));
    if (length < 0) return std::nullopt;
    std::string why(size_t(length) + 1, '\0');
    vortalux_items_failure_read(double(write), why.data(), length + 1);
    why.resize(size_t(length));
    return why;
}

// Also true during retries and the move from localStorage, not only for writes asked through Put.
// It may be called before Open(), and is false then.
bool WebItemStorage::Busy() const { return vortalux_items_busy() != 0; }

}  // namespace platform
