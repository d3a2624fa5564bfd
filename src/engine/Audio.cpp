/*
 * Plays sounds through SDL_mixer, or keeps up the bookkeeping alone when no device is open: starts
 * are still recorded and timed on the game's clock, so the history and isPlaying work in a silent
 * run too. Players ask a clip for its decoded chunk, which is loaded at the first play and lives
 * no longer than the open device. The device state, clip cache, history and list of living players
 * are shared through S(). A delayed start happens only when Audio::Update is called.
 */
#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/RuntimeLibrary.h"

namespace engine {

namespace {

constexpr int kChannels = 32;
bool g_deviceOpen = false;  // outside State: clips are freed while State itself goes away

// The mixer's functions the game calls. On the desktop SDL_mixer (with its decoders, some
// thirty libraries) is loaded when a device is first opened, so a headless run, which plays
// silently, never loads it; the browser build links it.
struct Mixer {
    // The types come from the headers without linking to the functions. Keep the order of the
    // fields: the browser build fills them by position.
    decltype(&Mix_OpenAudio) openAudio = nullptr;
    decltype(&Mix_CloseAudio) closeAudio = nullptr;
    decltype(&Mix_AllocateChannels) allocateChannels = nullptr;
    decltype(&Mix_LoadWAV_RW) loadWav = nullptr;
    decltype(&Mix_PlayChannelTimed) playChannel = nullptr;
    decltype(&Mix_HaltChannel) haltChannel = nullptr;
    decltype(&Mix_Volume) volume = nullptr;
    decltype(&Mix_Playing) playing = nullptr;
    decltype(&Mix_GetChunk) getChunk = nullptr;
    decltype(&Mix_FreeChunk) freeChunk = nullptr;
};

// The mixer, or nullptr and why it can't be had.
const Mixer* LoadMixer(std::string& why) {
#ifndef __EMSCRIPTEN__
    static RuntimeLibrary library(build::MIXER_SONAME);
    static Mixer m;
    const bool loaded = library.Open(
        [](RuntimeLibrary& l) {
            return l.Find(m.openAudio, "Mix_OpenAudio") && l.Find(m.closeAudio, "Mix_CloseAudio") &&
                   l.Find(m.allocateChannels, "Mix_AllocateChannels") && l.Find(m.loadWav, "Mix_LoadWAV_RW") &&
                   l.Find(m.playChannel, "Mix_PlayChannelTimed") && l.Find(m.haltChannel, "Mix_HaltChannel") &&
                   l.Find(m.volume, "Mix_Volume") && l.Find(m.playing, "Mix_Playing") &&
                   l.Find(m.getChunk, "Mix_GetChunk") && l.Find(m.freeChunk, "Mix_FreeChunk");
        },
        why);
    return loaded ? &m : nullptr;
#else
    why.clear();
    static const Mixer linked{&Mix_OpenAudio,   &Mix_CloseAudio, &Mix_AllocateChannels, &Mix_LoadWAV_RW,
                              &Mix_PlayChannelTimed, &Mix_HaltChannel, &Mix_Volume, &Mix_Playing,
                              &Mix_GetChunk,    &Mix_FreeChunk};
    return &linked;
#endif
}

const Mixer* g_mix = nullptr;  // set while a device is open

struct State {
    bool open = false;
    bool silentSaid = false;
    std::function<double()> clock;
    std::deque<PlayRecord> history;
    // Not owned: a player enters itself in its constructor and leaves in its destructor.
    std::set<AudioPlayer*> players;
    std::map<std::string, AudioClipPtr> clips;
    // The zero of Audio::Now while no clock is set: the first use of S(), not the program's start.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

State& S() {
    static State s;
    return s;
}

void SaySilent(const std::string& why) {
    if (S().silentSaid) return;
    S().silentSaid = true;
    engine::Log(engine::LogLevel::Info, "sound off: " + why + "; the game plays silently");
}

void Record(const AudioClip& clip, bool oneShot, bool loop, float volume) {
    auto& h = S().history;
    h.push_back({clip.name(), Audio::Now(), oneShot, loop, volume});
    while (h.size() > Audio::kHistorySize) h.pop_front();
}

// Rounds to the nearest mixer step and clamps to 0..128: 0.3 gives 38.4 and so 38, and anything
// above 1 is full volume.
int MixVolume(float v) { return std::clamp(int(v * MIX_MAX_VOLUME + 0.5f), 0, MIX_MAX_VOLUME); }

uint32_t Le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Duration of a RIFF/WAVE file from its fmt and data chunks; 0 when unreadable.
double WavLength(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12)) return 0;
    if (std::string(reinterpret_cast<char*>(head), 4) != "RIFF" || std::string(reinterpret_cast<char*>(head + 8), 4) != "WAVE")
        return 0;
    uint32_t byteRate = 0;
    // The bound on chunks keeps a malformed file from holding the loop for long.
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char ch[8];
        if (!in.read(reinterpret_cast<char*>(ch), 8)) break;
        const std::string id(reinterpret_cast<char*>(ch), 4);
        const uint32_t size = Le32(ch + 4);
        if (id == "fmt " && size >= 16) {
            unsigned char fmt[16];
            if (!in.read(reinterpret_cast<char*>(fmt), 16)) break;
            byteRate = Le32(fmt + 8);
            // Chunks are padded to an even length that size does not count: a fmt chunk of 18
            // bytes leaves 2 to skip here, and an unknown chunk of 5 bytes skips 6 below.
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (id == "data") {
            // The length needs a fmt chunk before the data. Stereo 16-bit sound at 44100 Hz has a
            // byte rate of 176400, so 88200 bytes of data last 0.5 s.
            return byteRate > 0 ? double(size) / double(byteRate) : 0;
        } else {
            in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
        }
    }
    return 0;
}

}  // namespace

// ---- Audio ----

bool Audio::Open() {
    if (S().open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SaySilent(std::string("no audio (") + SDL_GetError() + ")");
        return false;
    }
    std::string why;
    const Mixer* mix = LoadMixer(why);
    if (!mix) {
        SaySilent("no sound mixer (" + why + ")");
        // Balances the SDL_InitSubSystem above, which SDL counts, so that a later Open starts
        // afresh.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    if (mix->openAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SaySilent(std::string("no audio device (") + Mix_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mix->allocateChannels(kChannels);
    g_mix = mix;
    S().open = true;
    g_deviceOpen = true;
    return true;
}

void Audio::OpenSilent(const std::string& reason) {
    // A device that was open is closed first, so plays from here on are only recorded. The reason
    // is logged only if no earlier one was.
    Close();
    SaySilent(reason);
}

void Audio::Close() {
    State& s = S();
    if (!s.open) return;
    // Halting comes before freeing, as a channel still playing would read from a freed chunk.
    g_mix->haltChannel(-1);
    for (auto& [name, clip] : s.clips) {
        if (clip && clip->_chunk) {
            g_mix->freeChunk(static_cast<Mix_Chunk*>(clip->_chunk));
            clip->_chunk = nullptr;
        }
    }
    for (AudioPlayer* p : s.players) {
        // The chunks these pointed to may be freed by now. _silentPlaying is left alone, so
        // isPlaying carries on by the clock for a sound that was under way.
        p->_channel = -1;
        p->_chunk = nullptr;
    }
    g_mix->closeAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.open = false;
    g_deviceOpen = false;
}

bool Audio::IsSilent() { return !S().open; }

void Audio::SetClock(std::function<double()> now) { S().clock = std::move(now); }

double Audio::Now() {
    if (S().clock) return S().clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - S().start).count();
}

void Audio::Update() {
    const double now = Now();
    // Due players are gathered first and looked up again before firing, so one destroyed in
    // between is not touched. The 1e-9 absorbs rounding: a start asked for at 0.1 with a delay of
    // 0.2 is pending at slightly more than 0.3, yet fires when the clock says 0.3.
    std::vector<AudioPlayer*> due;
    for (AudioPlayer* p : S().players)
        if (p->_pendingAt >= 0 && now + 1e-9 >= p->_pendingAt) due.push_back(p);
    for (AudioPlayer* p : due)
        if (S().players.count(p)) p->Fire(now);
}

const std::deque<PlayRecord>& Audio::History() { return S().history; }
void Audio::ClearHistory() { S().history.clear(); }

// ---- AudioClip ----

AudioClipPtr AudioClip::Load(const std::string& name) {
    auto& clips = S().clips;
    if (auto it = clips.find(name); it != clips.end()) return it->second;
    auto path = Resources::SoundPath(name);
    if (!path) return nullptr;  // not remembered: a file that appears later is found
    AudioClipPtr clip(new AudioClip());
    clip->_name = name;
    clip->_path = path->string();
    // Only the header is read here; decoding waits for Chunk. A file other than .wav gets length
    // 0, so in a silent run it counts as over at once unless it loops.
    clip->_length = path->extension() == ".wav" ? WavLength(clip->_path) : 0;
    return clips.emplace(name, std::move(clip)).first->second;
}

AudioClip::~AudioClip() {
    if (_chunk && g_deviceOpen) g_mix->freeChunk(static_cast<Mix_Chunk*>(_chunk));
}

void* AudioClip::Chunk() const {
    if (!S().open) return nullptr;
    // Loaded once and then kept; a failure is kept as well, so a bad file is tried and logged a
    // single time. Close clears _chunk, and the next play after a new Open loads it again. The 1
    // makes the mixer close the file.
    if (!_chunk && !_loadFailed) {
        _chunk = g_mix->loadWav(SDL_RWFromFile(_path.c_str(), "rb"), 1);
        if (!_chunk) {
            _loadFailed = true;
            engine::Log(engine::LogLevel::Warning, "sound " + _name + " cannot be loaded: " + Mix_GetError());
        }
    }
    return _chunk;
}

// ---- AudioPlayer ----

AudioPlayer::AudioPlayer() { S().players.insert(this); }

AudioPlayer::~AudioPlayer() {
    Stop();
    S().players.erase(this);
}

void AudioPlayer::Start() {
    // Without a clip only a pending start is dropped, and a sound already playing goes on.
    _pendingAt = -1;
    if (!clip) return;
    Stop();
    Record(*clip, false, loop, volume);
    _startedAt = Audio::Now();
    // Copied now, so that changing clip or loop later does not alter what isPlaying says about
    // this start.
    _startedLength = clip->length();
    _startedLoop = loop;
    _silentPlaying = true;
    if (void* chunk = clip->Chunk()) {
        // The first free channel, looping forever or played once, with no time limit. When all
        // channels are busy the result is -1: nothing sounds, _chunk stays null and isPlaying goes
        // by the clock.
        const int ch = g_mix->playChannel(-1, static_cast<Mix_Chunk*>(chunk), loop ? -1 : 0, -1);
        if (ch >= 0) {
            g_mix->volume(ch, MixVolume(volume));
            _channel = ch;
            _chunk = chunk;
        }
    } else if (!S().open) {
        SaySilent("no audio device was opened");
    }
}

// Counts one-shots as well, and is false without a device, where isPlaying may still be true.
bool Audio::Sounding() { return S().open && g_mix && g_mix->playing(-1) > 0; }

void AudioPlayer::Play() { Start(); }

void AudioPlayer::PlayDelayed(double seconds) {
    if (seconds <= 0) {
        Start();
        return;
    }
    // A delayed start silences the current sound right away, not when the delay is over.
    Stop();
    _pendingAt = Audio::Now() + seconds;
}

void AudioPlayer::Fire(double) { Start(); }

void AudioPlayer::Stop() {
    _pendingAt = -1;
    _silentPlaying = false;
    // The channel may have gone to another sound once this one finished, so it is halted only
    // while it still holds this player's chunk.
    if (S().open && _channel >= 0 && g_mix->getChunk(_channel) == _chunk) g_mix->haltChannel(_channel);
    _channel = -1;
    _chunk = nullptr;
}

void AudioPlayer::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
    if (!c) return;
    // The channel is not remembered, so one-shots overlap freely and neither Stop nor isPlaying
    // knows of them. A player at 0.5 with a scale of 0.5 plays at 0.25, mixer volume 32.
    const float v = volume * volumeScale;
    Record(*c, true, false, v);
    if (void* chunk = c->Chunk()) {
        const int ch = g_mix->playChannel(-1, static_cast<Mix_Chunk*>(chunk), 0, -1);
        if (ch >= 0) g_mix->volume(ch, MixVolume(v));
    } else if (!S().open) {
        SaySilent("no audio device was opened");
    }
}

bool AudioPlayer::isPlaying() const {
    if (!_silentPlaying) return false;
    // With a chunk on a channel the mixer decides, and the chunk comparison rules out a channel
    // since reused. Otherwise the clock does: a clip of 2 s started at 10 plays until 12, and a
    // loop until it is stopped.
    if (S().open && _chunk) return _channel >= 0 && g_mix->playing(_channel) && g_mix->getChunk(_channel) == _chunk;
    return _startedLoop || Audio::Now() < _startedAt + _startedLength;
}

}  // namespace engine
