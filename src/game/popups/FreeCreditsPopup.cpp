// The free-credits popup: hourly and daily gifts with their countdowns, and credits for a
// watched video. Closing it is followed by a full-screen ad unless a video was watched.
#include <chrono>

#include "game/ElementNames.h"
#include "game/Game.h"
#include "game/PromptRules.h"
#include "game/Logger.h"
#include "game/Style.h"
#include "game/Utilities.h"
#include "game/popups/Popup.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "game/services/RewardedAdsScript.h"
#include "game/widgets/Blink.h"
#include "game/widgets/Number.h"
#include "game/widgets/Timer.h"
#include "game/widgets/UI.h"

using engine::Anchor;
using engine::Color;
using engine::Vec2;

namespace {

engine::ElementPtr OutlinedLabel(const std::string& name, const char* font, const std::string& text, int size,
                                 Color color, Vec2 box, Anchor anchor = Anchor::MiddleCenter,
                                 float lineSpace = 1.0f) {
    auto label = UI::CreateLabel(name, font, text, size, color, box, anchor, lineSpace);
    label->label->outline = engine::Outline{style::TEXT_OUTLINE};
    return label;
}

// A gift time as the store keeps it: whole seconds, so the countdown after a restart is the
// one shown now.
platform::TimePoint WholeSeconds(platform::TimePoint t) {
    return std::chrono::time_point_cast<std::chrono::seconds>(t);
}

// Seconds from now until t, the fraction dropped.
int64_t SecondsUntil(platform::TimePoint t, platform::TimePoint now) {
    return std::chrono::duration_cast<std::chrono::seconds>(t - now).count();
}

// Does nothing once the label is gone, so a timer or callback may call it without knowing whether
// the popup is still open.
void SetText(const engine::ElementRef& label, const std::string& text) {
    if (auto* e = label.Get(); e && e->label) e->label->text = text;
}

void SetInteractable(const engine::ElementRef& button, bool interactable) {
    if (auto* e = button.Get(); e && e->button) e->button->interactable = interactable;
}

// Null when the button has gone or carries no Timer; callers must test it.
Timer* TimerOf(const engine::ElementRef& button) {
    auto* e = button.Get();
    return e ? e->GetComponent<Timer>() : nullptr;
}

// While the popup is open, the gift times follow a clock that moves back.
class GiftClockWatch : public engine::Component {
public:
    explicit GiftClockWatch(std::function<void()> keepGifts) : _keepGifts(std::move(keepGifts)) {}
    void Update(float) override { _keepGifts(); }

private:
    std::function<void()> _keepGifts;
};

// The popup's credit display: dimmed background digits, the credits counted over them, and
// the caption.
Number* AddCreditDisplay(engine::Element& panel, int64_t credit) {
    auto* creditBG = UI::Attach(UI::CreateImage("CreditBG", "Images/number_bg", {480, 60}, true), &panel, {0, 150});
    UI::Attach(UI::CreateLabel("CreditShadow", Game::NUMBER_FONT, "888,888,888", 45,
                               Color{100 / 255.f, 90 / 255.f, 90 / 255.f, 0.5f}, {440, 60}, Anchor::MiddleRight),
               creditBG, {0, 3});
    auto digits =
        UI::CreateLabel("CreditNumber", Game::NUMBER_FONT, "", 45, style::RED, {440, 60}, Anchor::MiddleRight);
    digits->label->outline = engine::Outline{Color{150 / 255.f, 0, 0, 1}};
    auto* number = UI::Attach(digits, creditBG, {0, 3})->AddComponent<Number>();
    number->SetNumber(credit);
    UI::Attach(
        OutlinedLabel("CreditLabel", Game::COMMON_FONT, "CREDIT", 30, style::WHITE, {440, 60}, Anchor::MiddleLeft),
        creditBG, {0, 0});
    return number;
}

}  // namespace

// What tells the hourly gift from the daily one: its state among the gifts, its store entry,
// period, credits, coins and reminder, and its button on the popup.
struct GiftRule {
    bool FreeCreditGifts::*due;
    platform::TimePoint FreeCreditGifts::*time;
    engine::ElementRef FreeCreditGifts::*button;
    engine::ElementRef FreeCreditGifts::*timer;
    const char* key;
    std::chrono::hours period;
    int reward;
    int coins;
    int notification;
    const char* title;
    const char* what;
    const char* buttonName;
    const char* labelName;
    const char* caption;
    const char* timerName;
    const char* waiting;  // the countdown's text until its first refresh
    float y;
};

namespace {

const GiftRule HOURLY_GIFT{&FreeCreditGifts::isHourly, &FreeCreditGifts::hourly, &FreeCreditGifts::hourlyButton,
                           &FreeCreditGifts::hourlyTimer, keys::HOURLY, std::chrono::hours(1), Game::HOURLY_REWARD,
                           30, 1, "★⏰Time to pick your Hourly Free Credits🎁!", "hourly",
                           "HourlyButton", "HourlyLabel", "HOURLY FREE CREDITS", "HourlyTimer", "00:59:59", 50};
const GiftRule DAILY_GIFT{&FreeCreditGifts::isDaily, &FreeCreditGifts::daily, &FreeCreditGifts::dailyButton,
                          &FreeCreditGifts::dailyTimer, keys::DAILY, std::chrono::hours(24), Game::DAILY_REWARD,
                          50, 2, "★⏰Daily Free Credits🎁 are ready!", "daily",
                          "DailyButton", "DailyLabel", "DAILY FREE CREDITS", "DailyTimer", "23:59:59", -70};

}  // namespace

void Game::ShowFreeCredits() {
    KeepGiftsWithinPeriod(true);
    auto popup = popups::Popup::Open(_views.freeView.Get(), PopupFrame(), {540, 600}, "BG", names::POPUP_PANEL);
    auto* panel = popup.panel();
    if (!popup.overlay() || !panel) return;
    _layout.Place(popup.AddLoadingLabel({0, 0}), _metrics, [](engine::Element& e, const ScreenMetrics& m) {
        e.position = {m.SAFE_POSITION.x, m.SAFE_POSITION.y + m.BANNER_HEIGHT / 2};
    });
    AddFreeCreditsClose(popup);
    UI::Attach(UI::CreateImage("Title", "Images/txt_freecredits", {0, 0}), panel, {0, 240});
    creditNumber_free = AddCreditDisplay(*panel, _machine.credit());
    AddGiftButton(*panel, HOURLY_GIFT);
    AddGiftButton(*panel, DAILY_GIFT);
    AddVideoButton(*panel);
    panel->AddComponent<GiftClockWatch>([this] { KeepGiftsWithinPeriod(true); });
}

// Closing takes the panel at once; the overlay, with "LOADING..." on it, goes after the
// full-screen ad, or at once when a video was watched in the popup.
void Game::AddFreeCreditsClose(popups::Popup popup) {
    auto* close = popup.AddCloseButton(
        [this, popup] {
            PlaySound(_sounds.buttonSound, 0);
            if (auto* number = FreeCreditNumber()) number->SetNumber(_machine.credit());
            isRunningEffect = false;
            if (auto* p = popup.panel()) p->Destroy();
            creditNumber_free = nullptr;  // it goes with the panel
            if (isGetReward) {
                popup.Close();
                ShowStakeNotice();
                return;
            }
            ShowInterstitial([this, popup] { AfterFreeCreditsAd(popup); });
        },
        {270, 300});
    if (close) close->SetName("Close");
}

// Now and then the review prompt or, from the seventh start on, the promotion; then the
// overlay goes.
void Game::AfterFreeCreditsAd(const popups::Popup& popup) {
    machine::Random& random = _machine.random();
    const bool reviewDue = ReviewPromptRule::FreeCreditsClosed(random, _machine, isReview);
    const int openCount = SecurityPlayerPrefs::GetInt(keys::OPEN_COUNT, 0);
    if (reviewDue) ShowReview(true);
    else if (PromotionBannerRule::FreeCreditsClosed(random, openCount)) Run(WWWBannerInfo());
    popup.Close();
    ShowStakeNotice();
}

// A gift's button with its caption and its countdown, which makes it ready when the gift's
// time comes (at once, for a time already passed).
void Game::AddGiftButton(engine::Element& panel, const GiftRule& gift) {
    const bool due = _gifts.*gift.due;
    auto* button = UI::Attach(
        UI::CreateButton(gift.buttonName, "Images/bt_blue", {480, 100}, style::WHITE, nullptr, "", "Images/bt_gray"),
        &panel, {0, gift.y});
    _gifts.*gift.button = button->Self();
    button->button->onClick = [this, &gift] { CollectGift(gift); };
    button->button->interactable = due;
    UI::Attach(OutlinedLabel(gift.labelName, COMMON_FONT, gift.caption, 27, style::WHITE, {400, 60}), button, {0, 22});
    auto* timerLabel = UI::Attach(
        OutlinedLabel(gift.timerName, COMMON_FONT, due ? "COLLECT NOW" : gift.waiting, 40, style::WHITE, {400, 60}),
        button, {0, -12});
    _gifts.*gift.timer = timerLabel->Self();
    button->AddComponent<Timer>(_clock)->SetTimer(_gifts.*gift.time, _gifts.*gift.timer,
                                                  [this, &gift] { OnGiftReady(gift); }, "", Timer::HMS);
}

// The watch-video button with its rewarded-ad component, which starts loading an ad at once.
void Game::AddVideoButton(engine::Element& panel) {
    auto* video = UI::Attach(UI::CreateButton("RewardAdsButton", "Images/bt_green", {480, 110}, style::WHITE), &panel,
                             {0, -195});
    rewardedAdsButton = video->Self();
    UI::Attach(OutlinedLabel("RewardAdsLabel", COMMON_FONT,
                             "WATCH VIDEO &        \n     GET " + std::to_string(AD_REWARD) + " CREDITS", 35,
                             style::WHITE, {400, 100}, Anchor::MiddleCenter, 0.9f),
               video, {0, 0});
    video->AddComponent<RewardedAdsScript>(*this)->LoadAd();
    video->button->onClick = [this] { OnWatchVideo(); };
}

void Game::ShowStakeNotice() {
    HideStakeNotice();
    const int64_t stake = _machine.TotalBet();
    if (_machine.CanPaySpin() || _machine.credit() < 1) return;  // it plays, or no stake does (1 × 1 line)
    auto* bg = _views.gameView ? _views.gameView->Find("BG") : nullptr;
    auto* machine = bg ? bg->Find("Machine") : nullptr;
    if (!machine) return;
    // Over the information board above the reels (568 × 178, its centre 145 above the
    // machine's), where the eye goes from the reels; it takes no taps.
    auto notice = UI::CreateImage(names::STAKE_NOTICE, "", {560, 120}, Color{0, 0, 0, 0.75f});
    notice->image->raycastTarget = false;
    auto* shown = UI::Attach(notice, bg, machine->position + Vec2{0, 145});
    const int lines = _machine.linesPlayed();
    const std::string text = "A SPIN AT " + std::to_string(_machine.bet()) + " \u00d7 " + std::to_string(lines) +
                             (lines == 1 ? " LINE" : " LINES") + " NEEDS " + Utilities::GroupDigits(stake) +
                             " CREDITS\nA LOWER BET OR FEWER LINES WILL PLAY";
    UI::Attach(OutlinedLabel("StakeNotice Text", BOLD_FONT, text, 26, style::WHITE, {540, 100}), shown, {0, 0});
    Run(UI::RemoveAfter(engine::ElementRef(notice), STAKE_NOTICE_SECONDS), shown);
}

void Game::HideStakeNotice() {
    if (auto* e = _views.gameView ? _views.gameView->Find(names::STAKE_NOTICE) : nullptr) e->Destroy();
}

void Game::CollectGift(const GiftRule& gift) {
    if (!(_gifts.*gift.due)) return;  // not due: nothing at all, not even a sound
    PlaySound(_sounds.buttonSound, 0);
    platform::TimePoint& time = _gifts.*gift.time;
    time = WholeSeconds(_clock.UtcNow() + gift.period);
    SecurityPlayerPrefs::SetString(gift.key, platform::FormatDateTime(time));
    _machine.AddCredits(gift.reward);
    SecurityPlayerPrefs::SetLong(keys::CREDIT, _machine.credit());
    _gifts.*gift.due = false;
    SetInteractable(_gifts.*gift.button, false);
    if (auto* timer = TimerOf(_gifts.*gift.button)) timer->Reset(time);
    isRunningEffect = true;
    // Counted up once stored, so that a game stopped meanwhile has shown no gift it lost.
    WhenStored([this, coins = gift.coins, what = std::string(gift.what), reward = gift.reward] {
        _announcer.Say(Announcer::GiftCollected(what + " gift", reward, _machine.credit()));
        if (_screen.creditNumber_main) _screen.creditNumber_main->SetNumber(_machine.credit());
        if (auto* number = FreeCreditNumber())
            number->SetNumberWithAnimation(_machine.credit(), [this] { isRunningEffect = false; });
        Run(ShowCoins(_views.freeView, coins, 0));
    });
    const int64_t dueIn = SecondsUntil(time, _clock.UtcNow());
    Logger::Log(std::string(gift.what) + " gift collected: " + std::to_string(gift.reward) + " credits; reminder " +
                    std::to_string(gift.notification) + " in " + std::to_string(dueIn) + " s",
                "Collect");
    SendNotification(gift.notification, dueIn, gift.title, "Play 💎VORTALUX!");
}

void Game::KeepGiftWithinPeriod(const GiftRule& gift, bool reschedule) {
    const auto now = _clock.UtcNow();
    platform::TimePoint& time = _gifts.*gift.time;
    if (time <= now + gift.period) return;  // compared, not subtracted: the range's ends are further apart than nanoseconds hold
    const std::string was = platform::FormatDateTime(time);
    // A due gift stays due: what the player could collect is not taken back.
    const bool due = _gifts.*gift.due;
    time = WholeSeconds(due ? now : now + gift.period);
    SecurityPlayerPrefs::SetString(gift.key, platform::FormatDateTime(time));
    Logger::Log(std::string(gift.what) + " gift was due at " + was + ", further ahead than its period: now due at " +
                    platform::FormatDateTime(time),
                "KeepGiftsWithinPeriod");
    if (due) return;
    if (auto* timer = TimerOf(_gifts.*gift.button)) timer->Reset(time);
    if (reschedule) SendNotification(gift.notification, SecondsUntil(time, now), gift.title, "Play 💎VORTALUX!");
}

void Game::OnGiftReady(const GiftRule& gift) {
    _gifts.*gift.due = true;
    SetText(_gifts.*gift.timer, "COLLECT NOW");
    SetInteractable(_gifts.*gift.button, true);
    if (_screen.freeCreditBlink) _screen.freeCreditBlink->ResumeBlick();
}

// The popup's credit display while its popup is open.
Number* Game::FreeCreditNumber() const { return rewardedAdsButton ? creditNumber_free : nullptr; }

void Game::OnHourlyCollect() { CollectGift(HOURLY_GIFT); }
void Game::OnDailyCollect() { CollectGift(DAILY_GIFT); }
void Game::KeepGiftsWithinPeriod(bool reschedule) {
    KeepGiftWithinPeriod(HOURLY_GIFT, reschedule);
    KeepGiftWithinPeriod(DAILY_GIFT, reschedule);
}

void Game::OnWatchVideo() {
    PlaySound(_sounds.buttonSound, 0);
    auto* button = rewardedAdsButton.Get();
    auto* rewardedAds = button ? button->GetComponent<RewardedAdsScript>() : nullptr;
    if (!rewardedAds || !rewardedAds->IsLoaded()) {
        ShowAlert("Not Ready", "Ad is not ready yet. Please try a little later.", "OK");
        return;
    }
    // The answer may come after the popup has gone: it then changes nothing.
    rewardedAds->ShowAd([this, shownFrom = rewardedAdsButton](bool complete) {
        if (!shownFrom || shownFrom.Get() != rewardedAdsButton.Get()) return;
        OnVideoFinished(complete);
    });
}

void Game::OnVideoFinished(bool complete) {
    if (!complete || !rewardedAdsButton) return;
    _machine.AddCredits(AD_REWARD);
    SecurityPlayerPrefs::SetLong(keys::CREDIT, _machine.credit());
    isGetReward = true;
    Logger::Log("video reward earned: " + std::to_string(AD_REWARD) + " credits", "OnVideoFinished");
    // Shown once stored, so that a game stopped meanwhile has shown no reward it lost.
    WhenStored([this] {
        PlaySound(_sounds.creditSound, 0.1f);
        ShowAlert("EARNED COINS", "You've earned " + std::to_string(AD_REWARD) + " coins.", "COLLECT",
                  [this] { OnRewardCollected(); });
    });
}

void Game::OnRewardCollected() {
    _announcer.Say(Announcer::GiftCollected("video reward", AD_REWARD, _machine.credit()));
    if (_screen.creditNumber_main) _screen.creditNumber_main->SetNumber(_machine.credit());
    if (auto* number = FreeCreditNumber())
        number->SetNumberWithAnimation(_machine.credit(), nullptr, [this] { PlaySound(_sounds.creditSound, 0); });
}
