#include "engine/JpegDecoder.h"

#include <SDL.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include "engine/Background.h"

namespace engine {

namespace {

// One decoding: libjpeg's state, what it may spend, and where it jumps back to when it
// fails or is abandoned. Plain data only, as befits a frame that longjmp leaves.
struct JpegRun {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf back{};
    const DecodeBudget* budget = nullptr;
    DecodeReport* report = nullptr;
    std::chrono::steady_clock::time_point deadline{};
    const char* why = nullptr;
    char message[JMSG_LENGTH_MAX] = {};
    SDL_Surface* surface = nullptr;
    // libjpeg's own allocators, which the counting ones below hand on to.
    void* (*allocSmall)(j_common_ptr, int, size_t) = nullptr;
    void* (*allocLarge)(j_common_ptr, int, size_t) = nullptr;
    JSAMPARRAY (*allocSampleRows)(j_common_ptr, int, JDIMENSION, JDIMENSION) = nullptr;
    JBLOCKARRAY (*allocBlockRows)(j_common_ptr, int, JDIMENSION, JDIMENSION) = nullptr;
    jvirt_sarray_ptr (*requestSampleImage)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION) = nullptr;
    jvirt_barray_ptr (*requestBlockImage)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION) = nullptr;
};

JpegRun& RunOf(j_common_ptr c) { return *static_cast<JpegRun*>(c->client_data); }

[[noreturn]] void GiveUp(JpegRun& run, const char* why) {
    run.why = why;
    std::longjmp(run.back, 1);
}

void Grant(JpegRun& run, size_t bytes) {
    const size_t granted = run.report->bytesGranted;
    if (bytes > run.budget->maxBytes || granted > run.budget->maxBytes - bytes)
        GiveUp(run, "it needs more memory than a picture may have");
    run.report->bytesGranted = granted + bytes;
}

void ErrorExit(j_common_ptr c) {
    JpegRun& run = RunOf(c);
    (*c->err->format_message)(c, run.message);
    GiveUp(run, run.message);
}

// Warnings are passed over, as SDL_image does, but for the end of the file arriving before
// the picture's: a truncated picture is refused rather than decoded whole from nothing.
void EmitMessage(j_common_ptr c, int level) {
    if (level >= 0) return;
    if (c->err->msg_code == JWRN_JPEG_EOF) GiveUp(RunOf(c), "it ends before its picture does");
    ++c->err->num_warnings;
}

void OutputNothing(j_common_ptr) {}

// Called as the decoder goes on (each row of blocks of a scan, each row of pixels).
void Progress(j_common_ptr c) {
    JpegRun& run = RunOf(c);
    const int scans = reinterpret_cast<j_decompress_ptr>(c)->input_scan_number;
    run.report->scans = scans;
    if (scans > run.budget->maxScans) GiveUp(run, "it has more scans than a picture needs");
    if (std::chrono::steady_clock::now() >= run.deadline) GiveUp(run, "its decoding took too long");
    if ((run.budget->abandon && run.budget->abandon()) || BackgroundWorker::Stopping())
        GiveUp(run, "its decoding was abandoned");
}

void* CountedSmall(j_common_ptr c, int pool, size_t bytes) {
    JpegRun& run = RunOf(c);
    Grant(run, bytes);
    return run.allocSmall(c, pool, bytes);
}

void* CountedLarge(j_common_ptr c, int pool, size_t bytes) {
    JpegRun& run = RunOf(c);
    Grant(run, bytes);
    return run.allocLarge(c, pool, bytes);
}

JSAMPARRAY CountedSampleRows(j_common_ptr c, int pool, JDIMENSION perRow, JDIMENSION rows) {
    JpegRun& run = RunOf(c);
    Grant(run, size_t(perRow) * rows * sizeof(JSAMPLE) + size_t(rows) * sizeof(JSAMPROW));
    return run.allocSampleRows(c, pool, perRow, rows);
}

JBLOCKARRAY CountedBlockRows(j_common_ptr c, int pool, JDIMENSION perRow, JDIMENSION rows) {
    JpegRun& run = RunOf(c);
    Grant(run, size_t(perRow) * rows * sizeof(JBLOCK) + size_t(rows) * sizeof(JBLOCKROW));
    return run.allocBlockRows(c, pool, perRow, rows);
}

// A whole image's samples or coefficients (a progressive picture's), counted when asked
// for, before libjpeg allocates it.
jvirt_sarray_ptr CountedSampleImage(j_common_ptr c, int pool, boolean zero, JDIMENSION perRow, JDIMENSION rows,
                                    JDIMENSION access) {
    JpegRun& run = RunOf(c);
    Grant(run, size_t(perRow) * rows * sizeof(JSAMPLE));
    return run.requestSampleImage(c, pool, zero, perRow, rows, access);
}

jvirt_barray_ptr CountedBlockImage(j_common_ptr c, int pool, boolean zero, JDIMENSION perRow, JDIMENSION rows,
                                   JDIMENSION access) {
    JpegRun& run = RunOf(c);
    Grant(run, size_t(perRow) * rows * sizeof(JBLOCK));
    return run.requestBlockImage(c, pool, zero, perRow, rows, access);
}

void CountAllocations(JpegRun& run) {
    jpeg_memory_mgr* mem = run.cinfo.mem;
    run.allocSmall = mem->alloc_small;
    run.allocLarge = mem->alloc_large;
    run.allocSampleRows = mem->alloc_sarray;
    run.allocBlockRows = mem->alloc_barray;
    run.requestSampleImage = mem->request_virt_sarray;
    run.requestBlockImage = mem->request_virt_barray;
    mem->alloc_small = CountedSmall;
    mem->alloc_large = CountedLarge;
    mem->alloc_sarray = CountedSampleRows;
    mem->alloc_barray = CountedBlockRows;
    mem->request_virt_sarray = CountedSampleImage;
    mem->request_virt_barray = CountedBlockImage;
    // No backing store either: a whole image larger than this fails instead.
    mem->max_memory_to_use = long(run.budget->maxBytes);
}

// The decoding itself; false when it failed or was abandoned (run.why says why). Only
// plain data lives in this frame: any libjpeg failure longjmps back into it.
bool RunDecoder(JpegRun& run, const std::string& bytes) {
    j_decompress_ptr c = &run.cinfo;
    c->err = jpeg_std_error(&run.errors);
    run.errors.error_exit = ErrorExit;
    run.errors.emit_message = EmitMessage;
    run.errors.output_message = OutputNothing;
    c->client_data = &run;
    if (setjmp(run.back)) {
        jpeg_destroy_decompress(c);
        return false;
    }
    jpeg_create_decompress(c);
    c->client_data = &run;
    CountAllocations(run);
    jpeg_mem_src(c, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(c, TRUE);
    const JDIMENSION side = JDIMENSION(run.budget->maxSide);
    if (c->image_width > side || c->image_height > side) GiveUp(run, "it is larger than a picture may be");
    run.report->started = true;
    const bool cmyk = c->num_components == 4;
    c->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    c->quantize_colors = FALSE;
    jpeg_calc_output_dimensions(c);
    Grant(run, size_t(c->output_width) * c->output_height * (cmyk ? 4 : 3));
    run.surface = SDL_CreateRGBSurfaceWithFormat(0, int(c->output_width), int(c->output_height), 0,
                                                 cmyk ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_RGB24);
    if (!run.surface) GiveUp(run, "there is no memory for its pixels");
    run.progress.progress_monitor = Progress;
    c->progress = &run.progress;
    jpeg_start_decompress(c);
    auto* pixels = static_cast<unsigned char*>(run.surface->pixels);
    while (c->output_scanline < c->output_height) {
        JSAMPROW row = pixels + size_t(c->output_scanline) * size_t(run.surface->pitch);
        jpeg_read_scanlines(c, &row, 1);
    }
    jpeg_finish_decompress(c);
    jpeg_destroy_decompress(c);
    return true;
}

}  // namespace

bool LooksLikeJpeg(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

SDL_Surface* DecodeJpeg(const std::string& bytes, const DecodeBudget& budget, DecodeReport& report) {
    report = {};
    auto run = std::make_unique<JpegRun>();
    run->budget = &budget;
    run->report = &report;
    run->deadline = std::chrono::steady_clock::now() + budget.maxTime;
    if (RunDecoder(*run, bytes)) return run->surface;
    if (run->surface) SDL_FreeSurface(run->surface);
    report.why = run->why ? run->why : "it does not decode";
    return nullptr;
}

}  // namespace engine
