#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// One sound started, kept whether or not a device plays it.
struct PlayRecord {
    std::string clip;  // resource name, e.g. "Sounds/button"
    double time = 0;   // Audio::Now() when it started
    bool oneShot = false;
    bool loop = false;
    float volume = 1;
};

// The sound device (SDL_mixer). Without one — no device, or a headless run — every
// operation still works and is recorded, it is just not heard.
class Audio {
public:
    static constexpr size_t kHistorySize = 256;

    // Opens the device; false when there is none (said once in the log): silent.
    static bool Open();
    // Runs silent on purpose, e.g. headless; says so once in the log.
    static void OpenSilent(const std::string& reason);
    static void Close();
    static bool IsSilent();

    // The clock of sounds (play records, delayed plays, length of silent plays);
    // a steady clock in seconds unless the game gives its own.
    static void SetClock(std::function<double()> now);
    static double Now();
    // Starts delayed plays that are due. Call once a frame.
    static void Update();
    // Whether the device plays anything now.
    static bool Sounding();

    // The last kHistorySize sounds started, oldest first.
    static const std::deque<PlayRecord>& History();
    static void ClearHistory();
};

class AudioClip {
public:
    // The clip of a sound resource ("Sounds/win"); nullptr (one log line) when missing.
    // One clip per name, kept for the whole run.
    static std::shared_ptr<AudioClip> Load(const std::string& name);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return _name; }
    // Seconds, read from the file; 0 when unknown.
    double length() const { return _length; }

private:
    friend class AudioPlayer;
    friend class Audio;
    AudioClip() = default;
    void* Chunk() const;  // Mix_Chunk*, loaded on first use with a device; nullptr when silent

    std::string _name;
    std::string _path;
    double _length = 0;
    mutable void* _chunk = nullptr;
    mutable bool _loadFailed = false;
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

// A sound source: its own clip (Play, PlayDelayed, Stop, isPlaying) plus any number
// of one-shots over it. Every call is safe with a null clip.
class AudioPlayer {
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    AudioClipPtr clip;
    float volume = 1.0f;
    bool loop = false;

    // Starts clip from the beginning (restarting it if it plays).
    void Play();
    // Starts clip after `seconds` of Audio::Now(); a later Play/Stop cancels it.
    void PlayDelayed(double seconds);
    void Stop();
    // Plays c once at volume × volumeScale, over whatever this player plays.
    void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1.0f);
    // The player's own clip is sounding (a pending delayed play is not yet).
    bool isPlaying() const;

private:
    friend class Audio;
    void Start();
    void Fire(double now);

    int _channel = -1;
    void* _chunk = nullptr;
    double _startedAt = 0;
    double _startedLength = 0;
    bool _startedLoop = false;
    bool _silentPlaying = false;
    double _pendingAt = -1;
};

}  // namespace engine
