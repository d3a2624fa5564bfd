#include "engine/PictureCache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <libdeflate.h>

#include <condition_variable>
#include <deque>
#include <cerrno>
#include <string>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/ReplaceFile.h"
#include "engine/SmallFileReader.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr size_t MAX_PITCH_PAD = 64;  // bytes a stored row may hold beyond its pixels

// File layout, all numbers little-endian 32 or 64 bits:
//   magic "VXPIC1\0\0", rasteriser (SDL_image version), width, height, pixel format, pitch,
//   SVG length, SVG digest (64), SVG CRC-32, pixel CRC-32, then height × pitch pixel bytes.
constexpr char MAGIC[8] = {'V', 'X', 'P', 'I', 'C', '1', 0, 0};
// Version 1.2.3 would pack to 1002003. A different SDL_image version makes SameSource reject the
// file, so pixels from another rasteriser are not reused.
constexpr uint32_t RASTERISER = uint32_t(SDL_IMAGE_MAJOR_VERSION) * 1000000u + uint32_t(SDL_IMAGE_MINOR_VERSION) * 1000u +
                                uint32_t(SDL_IMAGE_PATCHLEVEL);
constexpr int MAX_SIDE = 1 << 14;

struct Header {
    char magic[8];
    uint32_t rasteriser;
    uint32_t width, height, format, pitch;
    uint32_t svgLength;
    uint64_t svgDigest;
    uint32_t svgCrc;
    uint32_t pixelCrc;
};
// The header is read and written as raw memory, so it must have no padding. The fields before
// svgDigest add up to 32 bytes, which puts the 64-bit value on a multiple of 8.
static_assert(sizeof(Header) == 48);

// Guards g_folder. Folder returns a copy, so no caller holds a reference once the lock is gone.
std::mutex g_mutex;
fs::path g_folder;

// FNV-1a, 64 bits: with the length and the CRC-32 it names the SVG's content.
uint64_t Digest(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

uint32_t Crc(const void* data, size_t size) { return uint32_t(libdeflate_crc32(0, data, size)); }

// Leaves format, pitch and pixelCrc at zero: Store fills in the first two and WriteFile the last.
Header HeaderFor(const std::string& svg, uint32_t width, uint32_t height) {
    Header h{};
    std::memcpy(h.magic, MAGIC, sizeof MAGIC);
    h.rasteriser = RASTERISER;
    h.width = width;
    h.height = height;
    h.svgLength = uint32_t(svg.size());
    h.svgDigest = Digest(svg);
    h.svgCrc = Crc(svg.data(), svg.size());
    return h;
}

// Format, pitch and pixelCrc stay out of the comparison, as Load learns them from the file and
// checks them separately.
bool SameSource(const Header& a, const Header& b) {
    return std::memcmp(a.magic, b.magic, sizeof a.magic) == 0 && a.rasteriser == b.rasteriser &&
           a.width == b.width && a.height == b.height && a.svgLength == b.svgLength && a.svgDigest == b.svgDigest &&
           a.svgCrc == b.svgCrc;
}

// These formats take four bytes per pixel and need no palette, which the width × 4 row arithmetic
// in Load and Store relies on.
bool IsStorableFormat(uint32_t format) {
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888 ||
           format == SDL_PIXELFORMAT_RGBA8888 || format == SDL_PIXELFORMAT_BGRA8888;
}

}  // namespace

void PictureCache::SetFolder(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = folder;
}

fs::path PictureCache::Folder() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_folder;
}

fs::path PictureCache::FileFor(const std::string& svg, int width, int height) {
    const fs::path folder = Folder();
    if (folder.empty()) return {};
    // Even two 11-character integers give 16 + 1 + 8 + 1 + 11 + 1 + 11 + 4 = 53 characters, so the
    // name fits.
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%08x-%dx%d.pic", static_cast<unsigned long long>(Digest(svg)),
                  unsigned(Crc(svg.data(), svg.size())), width, height);
    return folder / name;
}

SDL_Surface* PictureCache::Load(const std::string& svg, int width, int height) {
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return nullptr;
    const fs::path file = FileFor(svg, width, height);
    if (file.empty()) return nullptr;
    // A file of the cache is the header and the rows, each at most a pitch of MAX_PITCH_PAD
    // beyond its pixels: anything larger, or no regular file, is not read (and written anew).
    std::string why;
    std::FILE* in = OpenSmallFile(file, sizeof(Header) + size_t(height) * (size_t(width) * 4 + MAX_PITCH_PAD), why, Links::Refuse);
    if (!in) {
        if (!why.empty()) Log(LogLevel::Info, "picture cache: " + why);
        return nullptr;
    }
    SDL_Surface* surface = nullptr;
    Header h{};
    const Header want = HeaderFor(svg, uint32_t(width), uint32_t(height));
    if (std::fread(&h, sizeof h, 1, in) == 1 && SameSource(h, want) && IsStorableFormat(h.format) &&
        h.pitch >= h.width * 4 && h.pitch <= h.width * 4 + MAX_PITCH_PAD) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, h.format);
        const size_t rowBytes = size_t(width) * 4;
        bool whole = surface != nullptr && !SDL_MUSTLOCK(surface);
        std::vector<uint8_t> row(h.pitch);
        uint32_t crc = 0;
        for (int y = 0; whole && y < height; ++y) {
            whole = std::fread(row.data(), 1, row.size(), in) == row.size();
            crc = uint32_t(libdeflate_crc32(crc, row.data(), row.size()));
            if (whole) std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch), row.data(), rowBytes);
        }
        whole = whole && crc == h.pixelCrc && std::fgetc(in) == EOF;  // nothing missing, nothing more
        if (!whole && surface) {
            SDL_FreeSurface(surface);
            surface = nullptr;
        }
    }
    std::fclose(in);
    return surface;
}

namespace {

// Writes the kept pictures on a thread of its own, so that keeping them costs the first
// frame nothing. At exit the file being written is finished and the rest are dropped: they
// are rasterised and kept again by a later start.
class Writer {
public:
    // A job owns its surface until Write or the destructor frees it.
    struct Job {
        fs::path file;
        Header header;
        SDL_Surface* surface;
    };

    ~Writer() {
        std::deque<Job> dropped;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
            // Emptying the queue under the lock makes the thread return once its current file is
            // done. The dropped surfaces are freed after the join.
            dropped.swap(_jobs);
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();
        for (Job& job : dropped) SDL_FreeSurface(job.surface);
    }

    void Add(Job job) {
        std::unique_lock<std::mutex> lock(_mutex);
        // The thread starts with the first job, so a run that stores nothing has none.
        if (!_thread.joinable()) {
            try {
                _thread = std::thread([this] { Run(); });
            } catch (...) {
                // Write takes the same mutex to record a failure, so holding it here would
                // deadlock.
                lock.unlock();
                Write(job);  // no thread to be had: written here
                return;
            }
        }
        _jobs.push_back(std::move(job));
        lock.unlock();
        _wake.notify_all();
    }

    void Flush() {
        std::unique_lock<std::mutex> lock(_mutex);
        // An empty queue is not enough: the last job has already left it while its file is being
        // written.
        _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
    }

    // The first failure to write, once, for the main thread to log.
    std::string TakeFailure() {
        std::lock_guard<std::mutex> lock(_mutex);
        return std::exchange(_failure, std::string());
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            if (_jobs.empty()) return;  // stopping with nothing left
            Job job = std::move(_jobs.front());
            _jobs.pop_front();
            _busy = true;
            // Released during the disk work so that Add does not wait for it.
            lock.unlock();
            Write(job);
            lock.lock();
            _busy = false;
            if (_jobs.empty()) _idle.notify_all();
        }
    }

    void Write(Job& job) {
        std::string why = WriteFile(job);
        SDL_FreeSurface(job.surface);
        job.surface = nullptr;
        if (why.empty()) return;
        std::lock_guard<std::mutex> lock(_mutex);
        // _failed stays set after TakeFailure has emptied the text, so later failures add no
        // further lines.
        if (!_failed) {
            _failed = true;
            _failure = "picture cache: cannot write " + job.file.string() + ": " + why +
                       " (pictures are rasterised each run)";
        }
    }

    // Empty when written; otherwise why not.
    static std::string WriteFile(Job& job) {
        Header& h = job.header;
        const SDL_Surface& surface = *job.surface;
        const auto* pixels = static_cast<const uint8_t*>(surface.pixels);
        uint32_t crc = 0;
        for (int y = 0; y < surface.h; ++y)
            crc = uint32_t(libdeflate_crc32(crc, pixels + size_t(y) * size_t(surface.pitch), h.pitch));
        h.pixelCrc = crc;
        // Written under a name of its own and moved into place: a reader never sees half a
        // file, and two programs keeping the same picture at once do not mix their bytes.
        std::error_code ec;
        fs::create_directories(job.file.parent_path(), ec);
        std::vector<std::string_view> pieces;
        pieces.reserve(size_t(surface.h) + 1);
        pieces.emplace_back(reinterpret_cast<const char*>(&h), sizeof h);
        for (int y = 0; y < surface.h; ++y)
            pieces.emplace_back(reinterpret_cast<const char*>(pixels) + size_t(y) * size_t(surface.pitch), h.pitch);
        std::string why;
        ReplaceFile(job.file, pieces, why);
        return why;
    }

    std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<Job> _jobs;
    std::thread _thread;
    bool _stop = false, _busy = false, _failed = false;
    std::string _failure;
};

Writer& TheWriter() {
    // Built on first use; its destructor at exit stops and joins the thread.
    static Writer writer;
    return writer;
}

void LogWriteFailure() {
    if (std::string failure = TheWriter().TakeFailure(); !failure.empty()) Log(LogLevel::Warning, failure);
}

}  // namespace

// Takes over the surface: it is freed here when it cannot be stored, otherwise by the writer, so
// the caller must not use it afterwards.
void PictureCache::Store(const std::string& svg, SDL_Surface* surface) {
    if (!surface) return;
    LogWriteFailure();
    const fs::path file = FileFor(svg, surface->w, surface->h);
    // A surface that needs locking is turned away because the writer reads its pixels directly.
    if (file.empty() || !surface->format || !IsStorableFormat(surface->format->format) || surface->w > MAX_SIDE ||
        surface->h > MAX_SIDE || SDL_MUSTLOCK(surface)) {
        SDL_FreeSurface(surface);
        return;
    }
    Header h = HeaderFor(svg, uint32_t(surface->w), uint32_t(surface->h));
    h.format = surface->format->format;
    // Rows are stored without padding: a width of 100 gives 400 bytes, whatever the surface's own
    // pitch.
    h.pitch = uint32_t(surface->w) * 4;
    TheWriter().Add({file, h, surface});
}

void PictureCache::Flush() {
    TheWriter().Flush();
    // Comes after the wait so that a failure among the flushed jobs is logged now.
    LogWriteFailure();
}

}  // namespace engine
