#pragma once
// What decoding a picture from outside may spend before it is abandoned, and what it did
// spend: a hostile picture (a frame larger than its header seemed to say, thousands of empty
// scans, a truncated file) costs at most the budget, and never holds up the program's end.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

struct DecodeBudget {
    // Widest and highest picture decoded; a larger one is refused before any decoding.
    int maxSide = 4096;
    // Scans of a progressive JPEG: an encoder makes about ten, more than this is an attack.
    int maxScans = 100;
    // The decoder's working memory and the decoded pixels together: a 4096 x 4096 progressive
    // colour JPEG needs about 150 MiB (its coefficients and its pixels).
    size_t maxBytes = size_t(256) << 20;
    std::chrono::milliseconds maxTime{10000};
    // Asked as the decoding goes on: true gives it up (the program is ending).
    std::function<bool()> abandon;
};

// What one decoding did.
struct DecodeReport {
    bool started = false;     // passed its header's checks and began decoding
    int scans = 0;            // scans read (a JPEG's)
    size_t bytesGranted = 0;  // working memory and pixels the decoder was given
    std::string why;          // why it was refused or abandoned; empty when it decoded
};

}  // namespace engine
