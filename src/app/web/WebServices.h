#pragma once
#include <memory>
#include <string>

#include "app/Options.h"
#include "game/services/GameServices.h"
#include "platform/device/Device.h"
#include "platform/http/HttpClient.h"
#include "platform/store/SettingsStore.h"

class GameHost;
struct ScreenInfo;
namespace platform { class TestAdNetwork; }

// The outside services of a browser run, in this one place: what the game is created with
// and the store its progress is kept in. The browser's forms of the services plug in here.
// Today: the built-in test ad network (drawn by the engine, unless --ads off), and the
// do-nothing games service, reminders, device and web client; the store is in memory.
class WebServices {
public:
    // nullptr with error set when the options name services that can't be made (a bad --ads).
    static std::unique_ptr<WebServices> Open(const Options& options, std::string& error);
    ~WebServices();
    WebServices(const WebServices&) = delete;
    WebServices& operator=(const WebServices&) = delete;

    // What the game is created with.
    const GameServices& services() const { return _services; }
    // Where the saved game is kept; committed at the end of every frame.
    platform::SettingsStore& store() { return *_store; }
    // True when the store keeps nothing past this page (the game says so on screen).
    bool storeInMemory() const { return _storeInMemory; }
    // Once the game exists: the services draw on its service layer and follow its clock.
    void Attach(GameHost& host, const ScreenInfo& screen);

private:
    WebServices() = default;

    std::shared_ptr<platform::TestAdNetwork> _adNetwork;
    platform::NullDevice _device;
    platform::NullHttpClient _http;
    std::unique_ptr<platform::SettingsStore> _store;
    bool _storeInMemory = true;
    GameServices _services;
};
