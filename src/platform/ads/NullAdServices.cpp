#include "platform/ads/AdService.h"
#include "platform/ads/VideoAdService.h"
#include "platform/log/Log.h"

namespace platform {
namespace {
constexpr const char* kNoAds = "ads: no ad service in this run";
constexpr const char* kNoVideo = "video ads: no video ad service in this run";
}  // namespace

void NullAdService::RequestConsentInfoUpdate(Done done) {
    LogOnce(kNoAds);
    if (done) done("no ad service");
}
void NullAdService::LoadAndShowConsentFormIfRequired(Done done) {
    if (done) done("no ad service");
}
void NullAdService::ShowPrivacyOptionsForm(Done done) {
    LogOnce(kNoAds);
    if (done) done("no ad service");
}
void NullAdService::Initialize(std::function<void(const std::map<std::string, AdapterStatus>&)> done) {
    LogOnce(kNoAds);
    if (done) done({});
}
void NullAdService::LoadBanner(std::function<void(float)>) { LogOnce(kNoAds); }
void NullAdService::LoadInterstitial(std::function<void(bool)> done) {
    if (done) done(false);
}
void NullAdService::ShowInterstitial(std::function<void()>, std::function<void()> onFailed) {
    if (onFailed) onFailed();
}
void NullAdService::LoadRewarded(std::function<void(bool)> done) {
    if (done) done(false);
}
void NullAdService::ShowRewarded(std::function<void()>, std::function<void()>, std::function<void()> onFailed) {
    if (onFailed) onFailed();
}

void NullVideoAdService::Initialize(const std::string&, bool, InitListener listener) {
    LogOnce(kNoVideo);
    if (listener.onFailed) listener.onFailed("no video ad service");
}
void NullVideoAdService::Load(const std::string& placement, LoadListener listener) {
    if (listener.onFailed) listener.onFailed(placement, "no video ad service");
}
void NullVideoAdService::Show(const std::string& placement, ShowListener listener) {
    if (listener.onFailed) listener.onFailed(placement, "no video ad service");
}

}  // namespace platform
