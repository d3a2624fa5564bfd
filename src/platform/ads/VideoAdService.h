#pragma once
#include <functional>
#include <string>

namespace platform {

// The video ad SDK: initialise with a game id, load and show placements. Listener calls are
// delivered on the main thread, between frames.
class VideoAdService {
public:
    enum class ShowCompletionState { Skipped, Completed, Unknown };
    struct InitializationListener {
        std::function<void()> onComplete;
        std::function<void(int error, const std::string& message)> onFailed;
    };
    struct LoadListener {
        std::function<void(const std::string& placement)> onLoaded;
        std::function<void(const std::string& placement, int error, const std::string& message)> onFailed;
    };
    struct ShowListener {
        std::function<void(const std::string& placement)> onStart;
        std::function<void(const std::string& placement)> onClick;
        std::function<void(const std::string& placement, ShowCompletionState state)> onComplete;
        std::function<void(const std::string& placement, int error, const std::string& message)> onFailed;
    };

    virtual ~VideoAdService() = default;
    virtual void Initialize(const std::string& gameId, bool testMode, InitializationListener listener) = 0;
    virtual void Load(const std::string& placement, LoadListener listener) = 0;
    virtual void Show(const std::string& placement, ShowListener listener) = 0;
};

// No video ads: initialisation, loads and shows fail, each answered at once.
class NullVideoAdService : public VideoAdService {
public:
    void Initialize(const std::string&, bool, InitializationListener listener) override;
    void Load(const std::string& placement, LoadListener listener) override;
    void Show(const std::string& placement, ShowListener listener) override;
};

}  // namespace platform
