// The controller's side of the cross-promotion banner: asking the web service, caching the
// picture, showing it over the screen.
#include <chrono>
#include <vector>

#include "engine/Background.h"
#include "engine/Sequence.h"
#include "engine/SmallFileReader.h"
#include "game/Game.h"
#include "game/Diagnostics.h"
#include "game/PromotionCache.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "game/Utilities.h"
#include "game/widgets/UI.h"
#include "engine/OutsideText.h"

namespace {

using Response = platform::HttpClient::Response;

constexpr auto FOREGROUND_INTERVAL = std::chrono::hours(4);

// A GET whose answer a timed sequence awaits; the answer comes on the main thread.
engine::Future<Response> Fetch(platform::HttpClient& http, const std::string& url, size_t maxBytes) {
    // The callback gets a copy of the future, and resolving that copy has to wake whoever awaits
    // the returned one, so both must share one state. The lambda is mutable because Resolve is
    // called on its captured copy.
    engine::Future<Response> answer;
    http.Get(url, maxBytes, [answer](const Response& r) mutable { answer.Resolve(r); });
    return answer;
}

// Empty parts are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty part. The
// result therefore has at least one element, and parts[0] can be read without a check.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// What the worker makes of a promotion picture: the texture to show, if any, and the lines
// to log, which the main thread writes.
struct PreparedPicture {
    std::optional<engine::Texture> texture;
    std::vector<std::string> said;
};

// The cached copy, when there is a good one (worker).
PreparedPicture ReadCachedPicture(const std::filesystem::path& path) {
    PreparedPicture result;
    const engine::SmallFile cached = engine::ReadSmallFile(path, promotion::MAX_PICTURE_BYTES, engine::Links::Refuse);
    if (cached.ok()) {
        result.texture = engine::Texture::Decode(cached.bytes);
        if (!result.texture)
            result.said.push_back("cached picture " + engine::OutsideText(path.string()) +
                                  " does not decode: downloading it again");
    } else if (cached.refused()) {
        result.said.push_back("cached picture " + cached.why + ": downloading it again");
    }
    return result;
}

// The downloaded picture decoded and checked (worker).
PreparedPicture DecodeDownloadedPicture(const std::string& bytes, const std::string& imageUrl) {
    PreparedPicture result;
    result.texture = engine::Texture::Decode(bytes);
    if (!result.texture)
        result.said.push_back(engine::QuotedOutsideText(imageUrl) +
                              " is not a PNG or JPEG picture of at most 4096 x 4096 pixels");
    return result;
}

// The picture stored in the cache in the form its name asks for (worker); why not, or "".
std::string CachePicture(const engine::Texture::Whole& picture, const std::string& imageUrl,
                         const std::filesystem::path& folder) {
    const std::string encoded = promotion::StoredAsPng(imageUrl) ? picture.EncodeToPNG() : picture.EncodeToJPG();
    if (encoded.empty()) return "the picture could not be encoded";
    std::string why;
    return promotion::WriteWhole(folder, promotion::CacheFileName(imageUrl), encoded, why) ? "" : why;
}

// The promotion's picture stays alive with its element.
struct BannerTexture : engine::Component {
    explicit BannerTexture(engine::Texture t) : texture(std::move(t)) {}
    engine::Texture texture;
};

}  // namespace

void Game::FetchCrossPromotion() { Run(WWWBannerInfo()); }

engine::Sequence Game::WWWBannerInfo() {
    if (CROSS_URL.empty()) {
        Diagnostics::Info("no cross-promotion address in this build: not fetching", "WWWBannerInfo");
        co_return;
    }
    const std::string url = CROSS_URL + "&platform=android&lang=" + Utilities::Language();
    const Response answer = co_await Fetch(*_services.http, url, promotion::MAX_INFO_BYTES);
    if (!answer.ok) co_return;
    const std::vector<std::string> parts = Split(answer.body, '|');
    if (parts.size() < 2 || parts[0].empty()) {
        Diagnostics::Warn("the cross-promotion answer holds no picture and link", "WWWBannerInfo");
        co_return;
    }
    const std::string imageUrl = parts[0];
    const std::string bannerLink = parts[1];
    // The cached picture is read and decoded on the worker: the frames go on meanwhile. (A
    // named awaitable: temporaries inside a co_await expression are not safe with every
    // compiler.)
    const std::filesystem::path path = temporaryCachePath / promotion::CacheFileName(imageUrl);
    engine::Background<PreparedPicture> reading([path] { return ReadCachedPicture(path); });
    PreparedPicture cached = co_await reading;
    for (const std::string& line : cached.said) Diagnostics::Warn(line, "WWWBannerInfo");
    if (cached.texture) {
        ShowBanner(*cached.texture, bannerLink);
        co_return;
    }
    Run(WWWBannerImage(imageUrl, bannerLink));
}

engine::Sequence Game::WWWBannerImage(std::string imageUrl, std::string bannerLink) {
    Response answer = co_await Fetch(*_services.http, imageUrl, promotion::MAX_PICTURE_BYTES);
    if (!answer.ok) co_return;
    // Decoding and the size check are the worker's; the picture is shown as soon as they are
    // done, and encoded for the cache on the worker after.
    engine::Background<PreparedPicture> decoding(
        [bytes = std::move(answer.body), imageUrl] { return DecodeDownloadedPicture(bytes, imageUrl); });
    PreparedPicture picture = co_await decoding;
    for (const std::string& line : picture.said) Diagnostics::Warn(line, "WWWBannerImage");
    if (!picture.texture) co_return;
    ShowBanner(*picture.texture, bannerLink);
    engine::Background<std::string> caching([whole = picture.texture->whole(), imageUrl, folder = temporaryCachePath] {
        return CachePicture(whole, imageUrl, folder);
    });
    picture.texture.reset();  // the banner holds the texture; the worker only the whole picture
    const std::string why = co_await caching;
    if (!why.empty()) Diagnostics::Warn("picture not cached: " + why, "WWWBannerImage");
}

void Game::ShowBanner(const engine::Texture& texture, const std::string& bannerLink) {
    if (isBanner || !_views.coverView || texture.Empty()) return;
    isBanner = true;
    auto blackScreen = UI::CreateImage("BlackScreen", "", _metrics.WIN_SIZE, engine::Color{0, 0, 0, 0.3f});
    UI::Attach(blackScreen, _views.coverView.Get(), {0, 0});
    _layout.Place(blackScreen.get(), _metrics,
                  [](engine::Element& e, const ScreenMetrics& m) { e.image->size = m.WIN_SIZE; });
    auto bannerPtr = UI::CreateImage("Banner", texture.pictureName(), {0, 0});
    engine::Element* banner = UI::Attach(bannerPtr, blackScreen.get(), {0, 0});
    banner->AddComponent<BannerTexture>(texture);

    // In the middle of the safe area above the banner, drawn smaller where it would not fit.
    const int w = texture.width(), h = texture.height();
    _layout.Place(banner, _metrics, [w, h](engine::Element& e, const ScreenMetrics& m) {
        e.position = m.SAFE_POSITION + engine::Vec2{0, m.BANNER_HEIGHT / 2};
        const float H = (m.SAFE_SIZE.y / 2 - m.BANNER_HEIGHT - 3) * 2;
        const float s = w * 1.1f > m.SAFE_SIZE.x || float(h) > H ? 1.0f / std::max(w * 1.1f / m.SAFE_SIZE.x, float(h) / H)
                                                                 : 1.0f;
        e.scale = {s, s};
    });

    const engine::ElementRef screen = blackScreen;
    auto close = [this, screen] {
        if (auto* s = screen.Get()) s->Destroy();
        isBanner = false;
    };
    auto download = [this, screen, bannerLink] {
        if (promotion::OpenableLink(bannerLink)) _services.device->OpenURL(bannerLink);
        else Diagnostics::Warn("not opening the promotion link " + engine::QuotedOutsideText(bannerLink) + ": only https, http and market links open",
                               "ShowBanner");
        if (auto* s = screen.Get()) s->Destroy();
        isBanner = false;
    };
    auto* closeButton = UI::Attach(UI::CreateButton("Close", "Images/bt_close", {0, 0}, engine::Color::White(), close),
                                   banner, {float(w / 2 - 10), float(h / 2 - 10)});
    closeButton->button->isBack = true;
    closeButton->button->caption = "CLOSE";
    auto* button = UI::Attach(UI::CreateButton("BannerDownload", "Images/bt_blue", {300, 80}, engine::Color::White(), download),
                              banner, {0, float((-h) / 2 + 80)});
    auto text = UI::CreateLabel("BannerDownloadText", COMMON_FONT, "DOWNLOAD", 40, engine::Color::White(), {240, 80},
                                engine::Anchor::MiddleCenter, 1);
    text->label->outline = engine::Outline{engine::Color{0, 0, 1, 1}};
    UI::Attach(text, button, {0, 0});

    SecurityPlayerPrefs::SetString(keys::BANNER, platform::FormatDateTime(_clock.UtcNow()));
}

void Game::OnForeground() {
    const auto now = _clock.UtcNow();
    std::string stored = SecurityPlayerPrefs::GetString(keys::BANNER, "");
    auto last = platform::ParseDateTime(stored);
    if (!last) {
        // The first return ever (or an unreadable entry) only records the time.
        if (!stored.empty()) Diagnostics::Warn("stored \"banner\" is not a date-time, starting it again", "OnForeground");
        SecurityPlayerPrefs::SetString(keys::BANNER, platform::FormatDateTime(now));
        last = now;
    }
    if (*last + FOREGROUND_INTERVAL < now) Run(WWWBannerInfo());
}
