#pragma once
#include <functional>
#include <string>

namespace platform {

// The video ad SDK: initialise with a game id, load and show placements. Listener calls are
// delivered on the main thread.
class VideoAdService {
public:
    enum class ShowCompletion { Completed, Skipped, Unknown };
    struct InitListener {
        std::function<void()> onComplete;
        std::function<void(const std::string& error)> onFailed;
    };
    struct LoadListener {
        std::function<void(const std::string& placement)> onLoaded;
        std::function<void(const std::string& placement, const std::string& error)> onFailed;
    };
    struct ShowListener {
        std::function<void(const std::string& placement)> onStart;
        std::function<void(const std::string& placement)> onClick;
        std::function<void(const std::string& placement, ShowCompletion)> onComplete;
        std::function<void(const std::string& placement, const std::string& error)> onFailed;
    };

    virtual ~VideoAdService() = default;
    virtual bool Present() const = 0;
    virtual void Initialize(const std::string& gameId, bool testMode, InitListener listener) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void Load(const std::string& placement, LoadListener listener) = 0;
    virtual void Show(const std::string& placement, ShowListener listener) = 0;
};

// No video ads: initialisation fails, loads fail, shows fail, each answered at once.
class NullVideoAdService : public VideoAdService {
public:
    bool Present() const override { return false; }
    void Initialize(const std::string&, bool, InitListener listener) override;
    bool IsInitialized() const override { return false; }
    void Load(const std::string& placement, LoadListener listener) override;
    void Show(const std::string& placement, ShowListener listener) override;
};

}  // namespace platform
