/*
 * Answers ad calls in a run that has no ad service. Handlers are called before the method returns,
 * so a caller must be ready for its callback to run inside its own call. Calls that need an ad or
 * a consent form end in an error, while the primary service's start completes with no adapters.
 * Empty handlers are skipped.
 */
#include "platform/ads/AdService.h"
#include "platform/ads/VideoAdService.h"
#include "engine/Log.h"

namespace platform {
namespace {
constexpr const char* kNoAds = "ads: no ad service in this run";
constexpr const char* kNoVideo = "video ads: no video ad service in this run";
// Code 0 is still an error here: success is an empty optional, not a zero code.
const AdError kNoAdService{0, "no ad service in this run"};
}  // namespace

void NullAdService::UpdateConsentInfo(const ConsentRequestParameters&, AdErrorHandler done) {
    engine::LogOnce(engine::LogLevel::Info, kNoAds);
    if (done) done(kNoAdService);
}
void NullAdService::LoadAndShowConsentFormIfRequired(AdErrorHandler dismissed) {
    if (dismissed) dismissed(kNoAdService);
}
void NullAdService::ShowPrivacyOptionsForm(AdErrorHandler dismissed) {
    engine::LogOnce(engine::LogLevel::Info, kNoAds);
    if (dismissed) dismissed(kNoAdService);
}
void NullAdService::Initialize(std::function<void(const AdapterStatusMap&)> done) {
    engine::LogOnce(engine::LogLevel::Info, kNoAds);
    // Reports completion rather than failure, so a start-up sequence waiting for it goes on.
    if (done) done({});
}
std::shared_ptr<BannerView> NullAdService::CreateBanner(const std::string&, AdSize, AdPosition) {
    engine::LogOnce(engine::LogLevel::Info, kNoAds);
    // Callers must check for null before they set events or load.
    return nullptr;
}
void NullAdService::LoadInterstitial(const std::string&,
                                     std::function<void(std::shared_ptr<InterstitialAd>, const std::optional<AdError>&)> done) {
    // A null ad together with an error is how a failed load is told.
    if (done) done(nullptr, kNoAdService);
}
void NullAdService::LoadRewarded(const std::string&,
                                 std::function<void(std::shared_ptr<RewardedAd>, const std::optional<AdError>&)> done) {
    if (done) done(nullptr, kNoAdService);
}

void NullVideoAdService::Initialize(const std::string&, bool, InitializationListener listener) {
    engine::LogOnce(engine::LogLevel::Info, kNoVideo);
    if (listener.onFailed) listener.onFailed(0, "no video ad service in this run");
}
void NullVideoAdService::Load(const std::string& placement, LoadListener listener) {
    if (listener.onFailed) listener.onFailed(placement, 0, "no video ad service in this run");
}
void NullVideoAdService::Show(const std::string& placement, ShowListener listener) {
    if (listener.onFailed) listener.onFailed(placement, 0, "no video ad service in this run");
}

}  // namespace platform
