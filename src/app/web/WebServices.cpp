#include "app/web/WebServices.h"

#include "game/GameHost.h"
#include "platform/ads/TestAdNetwork.h"

std::unique_ptr<WebServices> WebServices::Open(const Options& options, std::string& error) {
    std::unique_ptr<WebServices> made(new WebServices());
    WebServices& s = *made;
    // The built-in test ad network stands in for both ad SDKs unless --ads off.
    if (!options.ads || *options.ads != "off") {
        platform::TestAdSettings adSettings;
        if (options.ads) {
            auto parsed = platform::TestAdSettings::Parse(*options.ads, error);
            if (!parsed) return nullptr;
            adSettings = *parsed;
        }
        s._adNetwork = platform::TestAdNetwork::Create(adSettings, options.dataDir);
        s._services.ads = &s._adNetwork->ads();
        s._services.videoAds = &s._adNetwork->videoAds();
    }
    s._services.device = &s._device;
    s._services.http = &s._http;
    s._store = std::make_unique<platform::MemorySettingsStore>();
    s._storeInMemory = true;
    return made;
}

WebServices::~WebServices() = default;

void WebServices::Attach(GameHost& host, const ScreenInfo& screen) {
    if (_adNetwork)
        _adNetwork->Attach(host.serviceLayer(), {screen.width, screen.height, screen.dpi, host.metrics().WIN_SIZE});
}
