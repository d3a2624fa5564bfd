// make_sounds: renders the game's sound clips as 16-bit PCM, 44100 Hz, mono WAV files.
//
//   make_sounds <output folder>
//
// Every clip is synthesised here (additive tones, filtered noise, a small room
// reverb), and the noise comes from a fixed seed, so each run writes the same bytes.
// The reel loops are built as circular signals: every event wraps around the loop
// and every filter is primed with the loop's own end, so they repeat without a click.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.28318530717958647692;
// Peak level of every clip: -3 dBFS leaves headroom when the mixer sums several.
const double kTargetPeak = std::pow(10.0, -3.0 / 20.0);

using Buffer = std::vector<double>;

int ToSamples(double seconds) { return int(std::lround(seconds * kRate)); }

Buffer Silence(double seconds) { return Buffer(size_t(ToSamples(seconds)), 0.0); }

double MidiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Loops must hold a whole number of cycles of every steady tone, or the wrap clicks.
double SnapToLoop(double hz, size_t loopSamples) {
    const double cycles = std::max(1.0, std::round(hz * double(loopSamples) / kRate));
    return cycles * kRate / double(loopSamples);
}

// Adds one sample; loops wrap events past the end round to the start, clips drop them.
void AddAt(Buffer& out, long index, double value, bool wrap) {
    const long size = long(out.size());
    if (wrap) {
        index = ((index % size) + size) % size;
    } else if (index < 0 || index >= size) {
        return;
    }
    out[size_t(index)] += value;
}

void Mix(Buffer& out, const Buffer& in, double gain) {
    for (size_t i = 0; i < out.size() && i < in.size(); ++i) out[i] += gain * in[i];
}

// xorshift64*: our own generator, since std distributions differ between libraries.
class Noise {
public:
    explicit Noise(uint64_t seed) : _state(seed ? seed : 0x9E3779B97F4A7C15ULL) {}

    // Uniform in [-1, 1).
    double Next() {
        _state ^= _state >> 12;
        _state ^= _state << 25;
        _state ^= _state >> 27;
        const uint64_t r = _state * 0x2545F4914F6CDD1DULL;
        return double(r >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

    // Uniform in [a, b).
    double Range(double a, double b) { return a + (b - a) * 0.5 * (Next() + 1.0); }

private:
    uint64_t _state;
};

// ---------------------------------------------------------------------------
// Filters and room

// Second-order filter (RBJ cookbook shapes); gentle Q values keep it musical.
class Biquad {
public:
    static Biquad LowPass(double hz, double q = 0.7071) {
        const Shape s(hz, q);
        return Biquad((1 - s.cosw) / 2, 1 - s.cosw, (1 - s.cosw) / 2, s);
    }
    static Biquad HighPass(double hz, double q = 0.7071) {
        const Shape s(hz, q);
        return Biquad((1 + s.cosw) / 2, -(1 + s.cosw), (1 + s.cosw) / 2, s);
    }
    // Unity gain at the centre frequency.
    static Biquad BandPass(double hz, double q) {
        const Shape s(hz, q);
        return Biquad(s.alpha, 0, -s.alpha, s);
    }

    double Process(double x) {
        const double y = _b0 * x + _b1 * _x1 + _b2 * _x2 - _a1 * _y1 - _a2 * _y2;
        _x2 = _x1;
        _x1 = x;
        _y2 = _y1;
        _y1 = y;
        return y;
    }

private:
    struct Shape {
        Shape(double hz, double q) {
            const double w0 = kTwoPi * hz / kRate;
            cosw = std::cos(w0);
            alpha = std::sin(w0) / (2 * q);
        }
        double cosw, alpha;
    };

    Biquad(double b0, double b1, double b2, const Shape& s) {
        const double a0 = 1 + s.alpha;
        _b0 = b0 / a0;
        _b1 = b1 / a0;
        _b2 = b2 / a0;
        _a1 = -2 * s.cosw / a0;
        _a2 = (1 - s.alpha) / a0;
    }

    double _b0, _b1, _b2, _a1, _a2;
    double _x1 = 0, _x2 = 0, _y1 = 0, _y2 = 0;
};

// Feedback comb with a damped loop, the body of the reverb tail.
class Comb {
public:
    Comb(int delay, double feedback, double damp)
        : _line(size_t(delay), 0.0), _feedback(feedback), _damp(damp) {}

    double Process(double x) {
        const double y = _line[_pos];
        _store = y * (1 - _damp) + _store * _damp;  // high frequencies die first, like a real room
        _line[_pos] = x + _store * _feedback;
        _pos = (_pos + 1) % _line.size();
        return y;
    }

private:
    std::vector<double> _line;
    size_t _pos = 0;
    double _feedback, _damp, _store = 0;
};

// Schroeder all-pass: thickens the echo density without colouring the tone.
class AllPass {
public:
    explicit AllPass(int delay) : _line(size_t(delay), 0.0) {}

    double Process(double x) {
        const double held = _line[_pos];
        _line[_pos] = x + held * 0.5;
        _pos = (_pos + 1) % _line.size();
        return held - x;
    }

private:
    std::vector<double> _line;
    size_t _pos = 0;
};

// Small room: a few early echo taps, then parallel combs into two all-passes.
class Reverb {
public:
    // size 0..1 sets the tail length; wet is the level of the room against the dry sound.
    Reverb(double size, double wet) : _early(size_t(ToSamples(0.08)), 0.0), _wet(wet) {
        const double feedback = 0.70 + 0.14 * size;
        for (int delay : {1116, 1188, 1277, 1356}) _combs.emplace_back(delay, feedback, 0.3);
        for (int delay : {556, 441}) _allPasses.emplace_back(delay);
    }

    double Process(double x) {
        _early[_pos] = x;
        double room = x;
        for (const auto& [seconds, gain] : kTaps) room += gain * EarlyAgo(ToSamples(seconds));
        _pos = (_pos + 1) % _early.size();

        double tail = 0;
        for (auto& comb : _combs) tail += comb.Process(room * 0.25);
        for (auto& allPass : _allPasses) tail = allPass.Process(tail);
        return x + _wet * tail;
    }

private:
    struct Tap {
        double seconds, gain;
    };
    static constexpr Tap kTaps[] = {{0.019, 0.30}, {0.037, 0.22}, {0.053, 0.15}, {0.071, 0.10}};

    double EarlyAgo(int samples) const {
        return _early[(_pos + _early.size() - size_t(samples)) % _early.size()];
    }

    std::vector<double> _early;
    size_t _pos = 0;
    double _wet;
    std::vector<Comb> _combs;
    std::vector<AllPass> _allPasses;
};

// Runs a stateful processor over the buffer in place. For a loop the processor
// first hears the loop twice, so its state at the start is what the end leaves
// behind and the wrap point sounds like any other sample.
template <class Processor>
void RunThrough(Buffer& buffer, Processor& processor, bool wrap) {
    if (wrap) {
        for (int pass = 0; pass < 2; ++pass)
            for (double x : buffer) processor.Process(x);
    }
    for (double& x : buffer) x = processor.Process(x);
}

void LowPass(Buffer& buffer, double hz, bool wrap) {
    Biquad filter = Biquad::LowPass(hz);
    RunThrough(buffer, filter, wrap);
}

void HighPass(Buffer& buffer, double hz, bool wrap) {
    Biquad filter = Biquad::HighPass(hz);
    RunThrough(buffer, filter, wrap);
}

void AddRoom(Buffer& buffer, double size, double wet, bool wrap) {
    Reverb room(size, wet);
    RunThrough(buffer, room, wrap);
}

// ---------------------------------------------------------------------------
// Voices

struct Envelope {
    double attack = 0.005;  // seconds to full level
    double decay = 0.1;     // time constant of the fall toward sustain
    double sustain = 0.0;   // level while the note is held
    double release = 0.05;  // seconds to silence after the hold

    double At(double t, double held) const {
        if (t < 0) return 0;
        if (t < held) return WhileHeld(t);
        const double r = (t - held) / std::max(release, 1e-4);
        if (r >= 1) return 0;
        return WhileHeld(held) * (1 - r) * (1 - r);
    }

    double WhileHeld(double t) const {
        if (t < attack) {
            const double x = t / attack;
            return x * x * (3 - 2 * x);  // smoothstep: no click at the onset
        }
        return sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
    }
};

// One sine component of a tone; decay > 0 lets it fade on its own (bells, metal).
struct Partial {
    double ratio, gain, decay;
};

struct Tone {
    double hz = 440;
    double held = 0.1;  // seconds before the release starts
    double gain = 1;
    Envelope envelope;
    std::vector<Partial> partials{{1, 1, 0}};
    double vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of the pitch
    double glide = 0, glideTime = 0.01;      // starts glide above pitch and falls back (drums, thuds)
};

void AddTone(Buffer& out, const Tone& tone, double start, bool wrap = false) {
    const int length = ToSamples(tone.held + tone.envelope.release);
    const long first = ToSamples(start);
    std::vector<double> phases(tone.partials.size(), 0.0);
    for (int i = 0; i < length; ++i) {
        const double t = double(i) / kRate;
        double hz = tone.hz * (1 + tone.glide * std::exp(-t / tone.glideTime));
        // Vibrato eases in, the way a player settles into a held note.
        hz *= 1 + tone.vibratoDepth * std::min(1.0, t / 0.2) * std::sin(kTwoPi * tone.vibratoHz * t);

        double sum = 0;
        for (size_t p = 0; p < tone.partials.size(); ++p) {
            const Partial& partial = tone.partials[p];
            const double partialHz = hz * partial.ratio;
            if (partialHz < 0.45 * kRate) {  // skip what would alias
                double gain = partial.gain;
                if (partial.decay > 0) gain *= std::exp(-t / partial.decay);
                sum += gain * std::sin(phases[p]);
            }
            phases[p] = std::fmod(phases[p] + kTwoPi * partialHz / kRate, kTwoPi);
        }
        AddAt(out, first + i, tone.gain * tone.envelope.At(t, tone.held) * sum, wrap);
    }
}

// A short filtered noise hit: the scrape or tick of a mechanical part.
void AddNoiseBurst(Buffer& out, Noise& noise, Biquad filter, double start, double decay, double gain,
                   bool wrap = false) {
    const int length = ToSamples(decay * 7);
    const int attack = std::max(1, ToSamples(0.0004));
    const long first = ToSamples(start);
    for (int i = 0; i < length; ++i) {
        double level = std::exp(-double(i) / (decay * kRate));
        level *= std::min(1.0, double(i) / attack) * (1 - double(i) / length);  // soft edges
        AddAt(out, first + i, gain * filter.Process(noise.Next()) * level, wrap);
    }
}

// Timbres, as partial recipes.
const std::vector<Partial> kBell = {
    {1, 1.0, 0.9}, {2, 0.42, 0.45}, {3, 0.16, 0.25}, {2.76, 0.12, 0.18}, {5.4, 0.05, 0.08}};
const std::vector<Partial> kMarimba = {{1, 1.0, 0}, {4, 0.22, 0.05}, {9.9, 0.04, 0.015}};
const std::vector<Partial> kCoin = {
    {1, 1.0, 0.22}, {1.006, 0.6, 0.2}, {2.76, 0.35, 0.09}, {5.4, 0.14, 0.04}, {8.93, 0.05, 0.02}};

std::vector<Partial> Brass() {
    std::vector<Partial> partials;
    for (int n = 1; n <= 14; ++n) partials.push_back({double(n), 1.0 / std::pow(n, 1.1), 0});
    return partials;
}

Tone Bell(int note, double gain, double held) {
    Tone tone;
    tone.hz = MidiHz(note);
    tone.held = held;
    tone.gain = gain;
    tone.envelope = {0.002, 0.6, 0.0, 0.12};
    tone.partials = kBell;
    return tone;
}

// ---------------------------------------------------------------------------
// Finishing

void Normalise(Buffer& buffer) {
    double peak = 0;
    for (double x : buffer) peak = std::max(peak, std::abs(x));
    if (peak <= 0) return;
    for (double& x : buffer) x *= kTargetPeak / peak;
}

// Raised-cosine fades, so a clip starts and ends exactly at zero.
void FadeEdges(Buffer& buffer, double fadeIn, double fadeOut) {
    const size_t in = std::min(buffer.size(), size_t(std::max(1, ToSamples(fadeIn))));
    const size_t out = std::min(buffer.size(), size_t(std::max(1, ToSamples(fadeOut))));
    for (size_t i = 0; i < in; ++i) buffer[i] *= 0.5 - 0.5 * std::cos(kTwoPi * 0.5 * double(i) / double(in));
    for (size_t i = 0; i < out; ++i) {
        const double k = 0.5 - 0.5 * std::cos(kTwoPi * 0.5 * double(i) / double(out));
        buffer[buffer.size() - 1 - i] *= k;
    }
}

void FinishClip(Buffer& buffer, double fadeIn, double fadeOut) {
    HighPass(buffer, 25, false);  // no DC or sub-bass rumble to waste headroom
    FadeEdges(buffer, fadeIn, fadeOut);
    Normalise(buffer);
}

// Starts the loop on its quietest rising zero crossing. Rotating a circular signal
// keeps it seamless, and the file then also begins and ends next to zero.
void RotateToZeroCrossing(Buffer& buffer) {
    size_t best = 0;
    double bestStep = 1e9;
    for (size_t i = 0; i < buffer.size(); ++i) {
        const double before = buffer[(i + buffer.size() - 1) % buffer.size()];
        const double at = buffer[i];
        if (before < 0 && at >= 0 && at - before < bestStep) {
            bestStep = at - before;
            best = i;
        }
    }
    std::rotate(buffer.begin(), buffer.begin() + long(best), buffer.end());
}

void FinishLoop(Buffer& buffer) {
    double mean = 0;
    for (double x : buffer) mean += x;
    mean /= double(buffer.size());
    for (double& x : buffer) x -= mean;
    HighPass(buffer, 25, true);
    RotateToZeroCrossing(buffer);
    Normalise(buffer);
}

// ---------------------------------------------------------------------------
// One-shot clips

// A soft click: a tiny pitched pop with a breath of noise on the front.
Buffer MakeButton() {
    Buffer out = Silence(0.060);
    Noise noise(0xB0770);

    Tone pop;
    pop.hz = 720;
    pop.held = 0.045;
    pop.envelope = {0.0008, 0.011, 0.0, 0.01};
    pop.partials = {{1, 1.0, 0}, {2, 0.18, 0.006}, {3.1, 0.06, 0.003}};
    pop.glide = 0.6;  // the quick downward chirp is what reads as a "pop"
    pop.glideTime = 0.006;
    AddTone(out, pop, 0.0);

    Tone body;
    body.hz = 190;
    body.held = 0.04;
    body.gain = 0.35;
    body.envelope = {0.001, 0.016, 0.0, 0.01};
    AddTone(out, body, 0.0);

    AddNoiseBurst(out, noise, Biquad::BandPass(3200, 1.2), 0.0, 0.0015, 0.35);
    LowPass(out, 6000, false);
    AddRoom(out, 0.2, 0.08, false);
    FinishClip(out, 0.0003, 0.012);
    return out;
}

// A reel hitting its stop: low pitched thud, a dull knock, a faint metal ring.
Buffer MakeStop() {
    Buffer out = Silence(0.150);
    Noise noise(0x5709);

    Tone thud;
    thud.hz = 80;  // high enough that phone speakers still carry it
    thud.held = 0.12;
    thud.envelope = {0.0015, 0.045, 0.0, 0.02};
    thud.partials = {{1, 1.0, 0}, {2, 0.35, 0.02}, {3, 0.1, 0.01}};
    thud.glide = 0.9;
    thud.glideTime = 0.012;
    AddTone(out, thud, 0.0);

    AddNoiseBurst(out, noise, Biquad::LowPass(900), 0.0, 0.008, 0.9);
    AddNoiseBurst(out, noise, Biquad::BandPass(2600, 1.5), 0.0, 0.0015, 0.3);

    Tone ring;
    ring.hz = 1180;
    ring.held = 0.12;
    ring.gain = 0.10;
    ring.envelope = {0.001, 0.06, 0.0, 0.02};
    ring.partials = {{1, 1.0, 0}, {1.47, 0.6, 0.04}, {2.09, 0.4, 0.025}, {2.56, 0.25, 0.015}};
    AddTone(out, ring, 0.003);

    LowPass(out, 7000, false);
    AddRoom(out, 0.25, 0.12, false);
    FinishClip(out, 0.0003, 0.03);
    return out;
}

// A win: a C major bell arpeggio running up two octaves into a soft shimmering chord.
Buffer MakeWin() {
    Buffer out = Silence(1.2);
    const int arpeggio[] = {72, 76, 79, 84, 88, 91, 96};
    for (int i = 0; i < 7; ++i) AddTone(out, Bell(arpeggio[i], 0.55 + 0.05 * i, 0.8), 0.01 + 0.07 * i);

    for (int note : {84, 88, 91}) AddTone(out, Bell(note, 0.35, 0.6), 0.52);

    Tone bed;  // warm fifth underneath so the chime has a floor
    bed.hz = MidiHz(60);
    bed.held = 0.85;
    bed.gain = 0.22;
    bed.envelope = {0.03, 0.4, 0.4, 0.25};
    bed.partials = {{1, 1, 0}, {2, 0.3, 0}, {3, 0.1, 0}};
    AddTone(out, bed, 0.0);
    bed.hz = MidiHz(67);
    bed.gain = 0.14;
    AddTone(out, bed, 0.0);

    LowPass(out, 9000, false);
    AddRoom(out, 0.6, 0.3, false);
    FinishClip(out, 0.0005, 0.15);
    return out;
}

Tone BrassNote(int note, double held, double gain) {
    Tone tone;
    tone.hz = MidiHz(note);
    tone.held = held;
    tone.gain = gain;
    tone.envelope = {0.025, 0.12, 0.75, 0.12};
    tone.partials = Brass();
    tone.vibratoHz = 5.5;
    tone.vibratoDepth = 0.004;
    return tone;
}

// Timpani-like hit: a low tone whose pitch drops as the skin settles.
Tone Drum(int note, double gain) {
    Tone tone;
    tone.hz = MidiHz(note);
    tone.held = 0.5;
    tone.gain = gain;
    tone.envelope = {0.002, 0.22, 0.0, 0.1};
    tone.partials = {{1, 1, 0}, {1.5, 0.35, 0.12}, {2, 0.2, 0.08}};
    tone.glide = 0.12;
    tone.glideTime = 0.03;
    return tone;
}

// Free games: "ta-ta-ta-taaa, ta-daaa!" in C on two brass voices, drums and sparkle.
Buffer MakeFreeGames() {
    Buffer out = Silence(1.8);
    Buffer brass = Silence(1.8);
    Noise noise(0xF4EE);

    struct Note {
        double start, held;
        int lead, harmony;  // harmony < 0: lead alone
    };
    const Note phrase[] = {
        {0.00, 0.07, 67, -1}, {0.11, 0.07, 67, -1}, {0.22, 0.07, 67, -1},
        {0.33, 0.26, 72, 64}, {0.64, 0.07, 67, 64}, {0.75, 0.09, 76, 67},
        {0.88, 0.62, 79, 76},
    };
    for (const Note& note : phrase) {
        AddTone(brass, BrassNote(note.lead, note.held, 0.5), note.start);
        if (note.harmony >= 0) AddTone(brass, BrassNote(note.harmony, note.held, 0.32), note.start);
    }
    AddTone(brass, BrassNote(72, 0.62, 0.28), 0.88);  // fill the final chord
    AddTone(brass, BrassNote(48, 0.62, 0.30), 0.88);  // and give it a bass
    LowPass(brass, 3200, false);  // takes the buzz off the raw harmonics
    Mix(out, brass, 1.0);

    AddTone(out, Drum(43, 0.7), 0.33);
    AddTone(out, Drum(36, 0.9), 0.88);
    AddNoiseBurst(out, noise, Biquad::BandPass(8000, 0.7), 0.88, 0.18, 0.12);  // soft cymbal wash

    const int sparkle[] = {96, 100, 103, 108};
    for (int i = 0; i < 4; ++i) AddTone(out, Bell(sparkle[i], 0.10, 0.5), 0.95 + 0.06 * i);

    AddRoom(out, 0.7, 0.3, false);
    FinishClip(out, 0.0005, 0.12);
    return out;
}

// Credits counting: two bright coin strikes and a faint third for sparkle.
Buffer MakeCredit() {
    Buffer out = Silence(0.4);
    Noise noise(0xC0111);

    const struct {
        double start;
        int note;
        double gain;
    } strikes[] = {{0.0, 95, 0.8}, {0.055, 100, 1.0}, {0.11, 103, 0.35}};
    for (const auto& strike : strikes) {
        Tone coin;
        coin.hz = MidiHz(strike.note);
        coin.held = 0.28;
        coin.gain = strike.gain;
        coin.envelope = {0.0008, 0.25, 0.0, 0.06};
        coin.partials = kCoin;
        AddTone(out, coin, strike.start);
        AddNoiseBurst(out, noise, Biquad::HighPass(5000), strike.start, 0.0015, 0.25 * strike.gain);
    }

    LowPass(out, 12000, false);
    AddRoom(out, 0.4, 0.2, false);
    FinishClip(out, 0.0003, 0.06);
    return out;
}

// ---------------------------------------------------------------------------
// Reel-spin loops

struct ReelStyle {
    double seconds;
    int ticks;             // detent clicks per loop
    int accentEvery;       // every n-th click is the heavier one
    double clickHz;        // resonance of the pawl click
    double clickDecay;     // seconds
    double thumpHz;        // body of the accented click
    double whirHz;         // centre of the belt and motor noise
    double whirGain;
    std::vector<int> pad;     // soft chord underneath, MIDI notes
    std::vector<int> melody;  // one pluck per step, evenly spaced; < 0 rests
    double padGain, pluckGain;
    uint64_t seed;
};

void AddClicks(Buffer& out, const ReelStyle& style, Noise& noise) {
    const double period = style.seconds / style.ticks;
    for (int i = 0; i < style.ticks; ++i) {
        const bool accent = i % style.accentEvery == 0;
        const double start = i * period;
        const double gain = (accent ? 1.0 : 0.6) * noise.Range(0.9, 1.1);  // no two clicks alike

        Tone click;
        click.hz = style.clickHz * noise.Range(0.98, 1.02);
        click.held = style.clickDecay * 6;
        click.gain = 0.5 * gain;
        click.envelope = {0.0004, style.clickDecay, 0.0, 0.002};
        // The top partial dies fastest so quick clicks do not pile up into a whine.
        click.partials = {{1, 1, 0}, {1.53, 0.5, 0}, {2.41, 0.2, 0.3 * style.clickDecay}};
        AddTone(out, click, start, true);
        AddNoiseBurst(out, noise, Biquad::BandPass(style.clickHz, 1.5), start, 0.0012, 0.5 * gain, true);

        if (accent) {
            Tone thump;
            thump.hz = style.thumpHz;
            thump.held = 0.05;
            thump.gain = 0.5;
            thump.envelope = {0.001, 0.015, 0.0, 0.01};
            thump.glide = 0.5;
            thump.glideTime = 0.008;
            AddTone(out, thump, start, true);
        }
    }
}

// Belt and motor noise, swelling on each click; its shape is periodic per click.
void AddWhir(Buffer& out, const ReelStyle& style, Noise& noise) {
    Buffer whir(out.size());
    for (double& x : whir) x = noise.Next();
    Biquad band = Biquad::BandPass(style.whirHz, 0.9);
    RunThrough(whir, band, true);
    for (size_t i = 0; i < whir.size(); ++i) {
        const double phase = double(i) * style.ticks / double(whir.size());
        const double swell = 0.5 + 0.5 * std::cos(kTwoPi * phase);
        whir[i] *= 0.5 + 0.5 * swell * swell * swell;
    }
    Mix(out, whir, style.whirGain);
}

// The musical bed: a held chord whose every partial fits the loop a whole number of
// times, with a second voice one cycle per loop sharper for a slow chorus.
void AddPad(Buffer& out, const ReelStyle& style) {
    const size_t n = out.size();
    const Partial harmonics[] = {{1, 1.0, 0}, {2, 0.25, 0}, {3, 0.08, 0}};
    for (int note : style.pad) {
        const double hz = SnapToLoop(MidiHz(note), n);
        const double sharp = hz + double(kRate) / double(n);
        for (size_t i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            const double breath = 1 + 0.2 * std::sin(kTwoPi * 2.0 * double(i) / double(n));
            double sum = 0;
            for (const Partial& h : harmonics) {
                sum += h.gain * std::sin(kTwoPi * hz * h.ratio * t);
                sum += 0.6 * h.gain * std::sin(kTwoPi * sharp * h.ratio * t);
            }
            out[i] += style.padGain * breath * sum;
        }
    }
}

// Soft marimba plucks; tails that run past the end ring on at the start.
void AddMelody(Buffer& out, const ReelStyle& style) {
    const double step = style.seconds / double(style.melody.size());
    for (size_t i = 0; i < style.melody.size(); ++i) {
        if (style.melody[i] < 0) continue;
        Tone pluck;
        pluck.hz = MidiHz(style.melody[i]);
        pluck.held = 0.5;
        pluck.gain = style.pluckGain * (i == 0 ? 1.0 : 0.8);
        pluck.envelope = {0.003, 0.22, 0.0, 0.15};
        pluck.partials = kMarimba;
        AddTone(out, pluck, double(i) * step, true);
    }
}

Buffer MakeReel(const ReelStyle& style) {
    Buffer out = Silence(style.seconds);
    Noise noise(style.seed);
    AddClicks(out, style, noise);
    AddWhir(out, style, noise);
    AddPad(out, style);
    AddMelody(out, style);
    LowPass(out, 8000, true);
    AddRoom(out, 0.45, 0.22, true);
    FinishLoop(out);
    return out;
}

// Four reels with their own tempo, click and key, so consecutive spins vary.
const ReelStyle kReels[] = {
    // Steady wooden ratchet in A minor, 10 clicks a second.
    {1.2, 12, 4, 2200, 0.0035, 150, 600, 0.10, {57, 60, 64}, {69, 76, 72, 76}, 0.045, 0.20, 0xA0},
    // Quick light clicks in C major, 16 a second.
    {1.0, 16, 4, 3200, 0.0025, 180, 900, 0.08, {60, 64, 67}, {72, 79, 76, 79}, 0.040, 0.18, 0xA1},
    // Deep slow ratchet in D minor, two groups of seven.
    {1.4, 14, 7, 1600, 0.0050, 110, 450, 0.12, {50, 53, 57, 62}, {74, 69, 77, 69, 74, 69, 76}, 0.040, 0.20,
     0xA2},
    // Fast airy ticking in F major, 15 a second, a gentle eight-step tune.
    {1.6, 24, 6, 4200, 0.0020, 200, 1200, 0.07, {53, 57, 60}, {77, 72, 81, 72, 79, 72, 81, 84}, 0.045, 0.17,
     0xA3},
};

// ---------------------------------------------------------------------------
// Output

void PutLittleEndian(std::ofstream& file, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.put(char((value >> (8 * i)) & 0xFF));
}

bool WriteWav(const std::filesystem::path& path, const Buffer& buffer) {
    std::ofstream file(path, std::ios::binary);
    if (!file) return false;
    const uint32_t dataBytes = uint32_t(buffer.size() * 2);
    file.write("RIFF", 4);
    PutLittleEndian(file, 36 + dataBytes, 4);
    file.write("WAVEfmt ", 8);
    PutLittleEndian(file, 16, 4);         // format chunk size
    PutLittleEndian(file, 1, 2);          // PCM
    PutLittleEndian(file, 1, 2);          // mono
    PutLittleEndian(file, kRate, 4);      // sample rate
    PutLittleEndian(file, kRate * 2, 4);  // bytes per second
    PutLittleEndian(file, 2, 2);          // bytes per frame
    PutLittleEndian(file, 16, 2);         // bits per sample
    file.write("data", 4);
    PutLittleEndian(file, dataBytes, 4);
    for (double x : buffer) {
        const long sample = std::clamp(std::lround(x * 32767.0), -32768L, 32767L);
        PutLittleEndian(file, uint32_t(uint16_t(int16_t(sample))), 2);
    }
    return bool(file);
}

double PeakDb(const Buffer& buffer) {
    double peak = 0;
    for (double x : buffer) peak = std::max(peak, std::abs(x));
    return peak > 0 ? 20 * std::log10(peak) : -999;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.string().c_str(), error.message().c_str());
        return 1;
    }

    struct Clip {
        std::string name;
        Buffer samples;
    };
    std::vector<Clip> clips = {
        {"button.wav", MakeButton()}, {"stop.wav", MakeStop()},         {"win.wav", MakeWin()},
        {"freegames.wav", MakeFreeGames()}, {"credit.wav", MakeCredit()},
    };
    for (size_t i = 0; i < std::size(kReels); ++i)
        clips.push_back({"reel_" + std::to_string(i) + ".wav", MakeReel(kReels[i])});

    for (const Clip& clip : clips) {
        if (!WriteWav(folder / clip.name, clip.samples)) {
            std::fprintf(stderr, "cannot write %s\n", (folder / clip.name).string().c_str());
            return 1;
        }
        std::printf("%-14s %6.3f s  peak %5.2f dBFS\n", clip.name.c_str(), double(clip.samples.size()) / kRate,
                    PeakDb(clip.samples));
    }
    return 0;
}
