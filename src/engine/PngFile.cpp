#include "engine/PngFile.h"

#include <libdeflate.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/ReplaceFile.h"

namespace engine {

namespace {

// libdeflate's fastest level over the "up" filter: some 10 % larger than zlib's default
// and several times faster.
constexpr int COMPRESSION_LEVEL = 1;
constexpr uint8_t FILTER_NONE = 0;
constexpr uint8_t FILTER_UP = 2;
constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), bytes, bytes + 4);
}

// One chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
    PutBigEndian(out, uint32_t(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    PutBigEndian(out, uint32_t(libdeflate_crc32(0, out.data() + typeAt, size + 4)));
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

uint32_t ReadBigEndian(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

}  // namespace

std::optional<Vec2> PngHeaderSize(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // The signature, then the first chunk: its length, "IHDR", width and height.
    if (bytes.size() < 24 || std::memcmp(p, SIGNATURE, sizeof SIGNATURE) != 0 || bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    const uint32_t width = ReadBigEndian(p + 16), height = ReadBigEndian(p + 20);
    if (width == 0 || height == 0) return std::nullopt;
    return Vec2(float(width), float(height));
}

bool WritePngFile(const std::filesystem::path& path, const uint8_t* rgba, int width, int height, int pitch,
                  std::string& error) {
    if (!rgba || width <= 0 || height <= 0 || pitch < width * 4 || width > (1 << 24) || height > (1 << 24)) {
        error = "no picture to write";
        return false;
    }
    // Each row as PNG stores it: a filter byte, then the row less the row above it.
    const size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> filtered((rowBytes + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* out = filtered.data() + (rowBytes + 1) * size_t(y);
        const uint8_t* row = rgba + size_t(y) * size_t(pitch);
        if (y == 0) {
            out[0] = FILTER_NONE;
            std::memcpy(out + 1, row, rowBytes);
            continue;
        }
        const uint8_t* above = row - pitch;
        out[0] = FILTER_UP;
        for (size_t i = 0; i < rowBytes; ++i) out[1 + i] = uint8_t(row[i] - above[i]);
    }

    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(COMPRESSION_LEVEL));
    if (!compressor) {
        error = "out of memory";
        return false;
    }
    std::vector<uint8_t> image(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    image.resize(libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), image.data(), image.size()));
    if (image.empty() || image.size() > 0x7fffffffu) {
        error = "cannot compress the picture";
        return false;
    }

    std::vector<uint8_t> file(SIGNATURE, SIGNATURE + sizeof SIGNATURE);
    file.reserve(image.size() + 64);
    std::vector<uint8_t> header;
    PutBigEndian(header, uint32_t(width));
    PutBigEndian(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    PutChunk(file, "IHDR", header.data(), header.size());
    PutChunk(file, "IDAT", image.data(), image.size());
    PutChunk(file, "IEND", nullptr, 0);

    // Something there that is not a file (a device, a pipe): written to as it is, never
    // replaced by a file of ours.
    std::error_code statError;
    const auto status = std::filesystem::status(path, statError);
    if (!statError && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) {
            error = std::error_code(errno, std::generic_category()).message();
            return false;
        }
        const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size() && std::fflush(out) == 0;
        const int writeErrno = errno;
        const bool closed = std::fclose(out) == 0;
        if (!written || !closed) error = std::error_code(written ? errno : writeErrno, std::generic_category()).message();
        return written && closed;
    }

    // Written beside its place and moved there: never a half-written file under the name.
    return ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), error);
}

}  // namespace engine
