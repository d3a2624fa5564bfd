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

constexpr Color LOADING_YELLOW{1, 1, 0.5f, 1};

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

void SetText(const engine::ElementRef& label, const std::string& text) {
    if (auto* e = label.Get(); e && e->label) e->label->text = text;
}

void SetInteractable(const engine::ElementRef& button, bool interactable) {
    if (auto* e = button.Get(); e && e->button) e->button->interactable = interactable;
}

Timer* TimerOf(const engine::ElementRef& button) {
    auto* e = button.Get();
    return e ? e->GetComponent<Timer>() : nullptr;
}

// While the popup is open, the gift times follow a clock that moves back.
class GiftClockWatch : public engine::Component {
public:
    explicit GiftClockWatch(Game& game) : _game(game) {}
    void Update(float) override { _game.KeepGiftsWithinPeriod(true); }

private:
    Game& _game;
};

}  // namespace

void Game::ShowFreeCredits() {
    KeepGiftsWithinPeriod(true);
    const Vec2 centre{SAFE_POSITION.x, SAFE_POSITION.y + BANNER_HEIGHT / 2};
    // 1, 3. the overlay and the panel
    auto popup = popups::Popup::Open(freeView.Get(), PopupFrame(), {540, 600}, "BG", names::POPUP_PANEL);
    auto* bg = popup.overlay();
    auto* panel = popup.panel();
    if (!bg || !panel) return;
    // 2. "LOADING..." under the panel, seen once the panel has gone and the ad is on its way
    auto* loading = UI::Attach(UI::CreateLabel("Loading", COMMON_FONT, "LOADING...", 50, LOADING_YELLOW, {640, 100}),
                               bg, centre);
    loading->SetSiblingIndex(0);

    // 4. close
    if (auto* close = popup.AddCloseButton(
            [this, popup] {
                PlaySound(buttonSound, 0);
                if (creditNumber_free) creditNumber_free->SetNumber(_machine.credit());
                isRunningEffect = false;
                if (auto* p = popup.panel()) p->Destroy();
                creditNumber_free = nullptr;  // it goes with the panel
                if (isGetReward) {
                    popup.Close();
                    ShowStakeNotice();
                    return;
                }
                ShowInterstitial([this, popup] {
                    machine::Random& random = _machine.random();
                    const bool reviewDue = ReviewPromptRule::FreeCreditsClosed(random, _machine, isReview);
                    const int openCount = SecurityPlayerPrefs::GetInt(keys::OPEN_COUNT, 0);
                    if (reviewDue) ShowReview(true);
                    else if (PromotionBannerRule::FreeCreditsClosed(random, openCount)) Run(WWWBannerInfo());
                    popup.Close();
                    ShowStakeNotice();
                });
            },
            {270, 300}))
        close->SetName("Close");

    // 5. title
    UI::Attach(UI::CreateImage("Title", "Images/txt_freecredits", {0, 0}), panel, {0, 240});

    // 6. the credit display
    auto* creditBG = UI::Attach(UI::CreateImage("CreditBG", "Images/number_bg", {480, 60}, true), panel, {0, 150});
    UI::Attach(UI::CreateLabel("CreditShadow", NUMBER_FONT, "888,888,888", 45, Color{100 / 255.f, 90 / 255.f, 90 / 255.f, 0.5f},
                               {440, 60}, Anchor::MiddleRight),
               creditBG, {0, 3});
    auto digits = UI::CreateLabel("CreditNumber", NUMBER_FONT, "", 45, style::RED, {440, 60}, Anchor::MiddleRight);
    digits->label->outline = engine::Outline{Color{150 / 255.f, 0, 0, 1}};
    auto* digitsElement = UI::Attach(digits, creditBG, {0, 3});
    creditNumber_free = digitsElement->AddComponent<Number>();
    creditNumber_free->SetNumber(_machine.credit());
    UI::Attach(OutlinedLabel("CreditLabel", COMMON_FONT, "CREDIT", 30, style::WHITE, {440, 60}, Anchor::MiddleLeft),
               creditBG, {0, 0});

    // 7, 8. the two gift buttons, each with its countdown
    struct Gift {
        const char* name;
        const char* labelName;
        const char* caption;
        const char* timerName;
        const char* waiting;
        float y;
        bool due;
        platform::TimePoint target;
        engine::ElementRef& button;
        engine::ElementRef& timer;
        void (Game::*collect)();
        void (Game::*ready)();
    };
    Gift gifts[2] = {
        {"HourlyButton", "HourlyLabel", "HOURLY FREE CREDITS", "HourlyTimer", "00:59:59", 50, isHourly, hourly,
         hourlyButton, hourlyTimer, &Game::OnHourlyCollect, &Game::OnHourlyReady},
        {"DailyButton", "DailyLabel", "DAILY FREE CREDITS", "DailyTimer", "23:59:59", -70, isDaily, daily,
         dailyButton, dailyTimer, &Game::OnDailyCollect, &Game::OnDailyReady},
    };
    for (Gift& g : gifts) {
        auto* button = UI::Attach(UI::CreateButton(g.name, "Images/bt_blue", {480, 100}, style::WHITE, nullptr, "",
                                                   "Images/bt_gray"),
                                  panel, {0, g.y});
        g.button = button->Self();
        button->button->onClick = [this, collect = g.collect] { (this->*collect)(); };
        button->button->interactable = g.due;
        UI::Attach(OutlinedLabel(g.labelName, COMMON_FONT, g.caption, 27, style::WHITE, {400, 60}), button, {0, 22});
        auto* timerLabel = UI::Attach(OutlinedLabel(g.timerName, COMMON_FONT, g.due ? "COLLECT NOW" : g.waiting, 40,
                                                    style::WHITE, {400, 60}),
                                      button, {0, -12});
        g.timer = timerLabel->Self();
        button->AddComponent<Timer>(_clock)->SetTimer(g.target, g.timer, [this, ready = g.ready] { (this->*ready)(); },
                                                      "", Timer::HMS);
    }

    // 9. the watch-video button with its rewarded-ad component
    auto* video = UI::Attach(UI::CreateButton("RewardAdsButton", "Images/bt_green", {480, 110}, style::WHITE), panel,
                             {0, -195});
    rewardedAdsButton = video->Self();
    UI::Attach(OutlinedLabel("RewardAdsLabel", COMMON_FONT,
                             "WATCH VIDEO &        \n     GET " + std::to_string(AD_REWARD) + " CREDITS", 35,
                             style::WHITE, {400, 100}, Anchor::MiddleCenter, 0.9f),
               video, {0, 0});
    video->AddComponent<RewardedAdsScript>(*this)->LoadAd();
    video->button->onClick = [this] { OnWatchVideo(); };
    panel->AddComponent<GiftClockWatch>(*this);
}

void Game::ShowStakeNotice() {
    HideStakeNotice();
    const int64_t stake = _machine.TotalBet();
    if (_machine.CanPaySpin() || _machine.credit() < 1) return;  // it plays, or no stake does (1 × 1 line)
    auto* bg = gameView ? gameView->Find("BG") : nullptr;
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
    if (auto* e = gameView ? gameView->Find(names::STAKE_NOTICE) : nullptr) e->Destroy();
}

namespace {

// Seconds from now until t, the fraction dropped.
int64_t SecondsUntil(platform::TimePoint t, platform::TimePoint now) {
    return std::chrono::duration_cast<std::chrono::seconds>(t - now).count();
}

// What tells the hourly gift from the daily one.
struct GiftRule {
    bool Game::*due;
    platform::TimePoint Game::*time;
    engine::ElementRef Game::*button;
    engine::ElementRef Game::*timer;
    const char* key;
    std::chrono::hours period;
    int reward;
    int coins;
    int notification;
    const char* title;
    const char* what;
};

const GiftRule HOURLY_GIFT{&Game::isHourly, &Game::hourly, &Game::hourlyButton, &Game::hourlyTimer, keys::HOURLY,
                           std::chrono::hours(1), Game::HOURLY_REWARD, 30, 1,
                           "★⏰Time to pick your Hourly Free Credits🎁!", "hourly"};
const GiftRule DAILY_GIFT{&Game::isDaily, &Game::daily, &Game::dailyButton, &Game::dailyTimer, keys::DAILY,
                          std::chrono::hours(24), Game::DAILY_REWARD, 50, 2, "★⏰Daily Free Credits🎁 are ready!",
                          "daily"};

void Collect(Game& g, const GiftRule& gift) {
    if (!(g.*gift.due)) return;  // not due: nothing at all, not even a sound
    g.PlaySound(g.buttonSound, 0);
    g.*gift.time = WholeSeconds(g.clock().UtcNow() + gift.period);
    SecurityPlayerPrefs::SetString(gift.key, platform::FormatDateTime(g.*gift.time));
    g.machine().AddCredits(gift.reward);
    SecurityPlayerPrefs::SetLong(keys::CREDIT, g.machine().credit());
    g.*gift.due = false;
    SetInteractable(g.*gift.button, false);
    if (auto* timer = TimerOf(g.*gift.button)) timer->Reset(g.*gift.time);
    g.isRunningEffect = true;
    // Counted up once stored, so that a game stopped meanwhile has shown no gift it lost.
    g.WhenStored([&g, coins = gift.coins] {
        if (g.creditNumber_main) g.creditNumber_main->SetNumber(g.machine().credit());
        if (auto* number = g.FreeCreditNumber())
            number->SetNumberWithAnimation(g.machine().credit(), [&g] { g.isRunningEffect = false; });
        g.Run(g.ShowCoins(g.freeView, coins, 0));
    });
    const int64_t dueIn = SecondsUntil(g.*gift.time, g.clock().UtcNow());
    Logger::Log(std::string(gift.what) + " gift collected: " + std::to_string(gift.reward) + " credits; reminder " +
                    std::to_string(gift.notification) + " in " + std::to_string(dueIn) + " s",
                "Collect");
    g.SendNotification(gift.notification, dueIn, gift.title, "Play 💎VORTALUX!");
}

void KeepWithinPeriod(Game& g, const GiftRule& gift, bool reschedule) {
    const auto now = g.clock().UtcNow();
    platform::TimePoint& time = g.*gift.time;
    if (time <= now + gift.period) return;  // compared, not subtracted: the range's ends are further apart than nanoseconds hold
    const std::string was = platform::FormatDateTime(time);
    // A due gift stays due: what the player could collect is not taken back.
    const bool due = g.*gift.due;
    time = WholeSeconds(due ? now : now + gift.period);
    SecurityPlayerPrefs::SetString(gift.key, platform::FormatDateTime(time));
    Logger::Log(std::string(gift.what) + " gift was due at " + was + ", further ahead than its period: now due at " +
                    platform::FormatDateTime(time),
                "KeepGiftsWithinPeriod");
    if (due) return;
    if (auto* timer = TimerOf(g.*gift.button)) timer->Reset(time);
    if (reschedule)
        g.SendNotification(gift.notification, SecondsUntil(time, now), gift.title, "Play 💎VORTALUX!");
}

void Ready(Game& g, const GiftRule& gift) {
    g.*gift.due = true;
    SetText(g.*gift.timer, "COLLECT NOW");
    SetInteractable(g.*gift.button, true);
    if (g.freeCreditBlink) g.freeCreditBlink->ResumeBlick();
}

}  // namespace

// The popup's credit display while its popup is open.
Number* Game::FreeCreditNumber() const { return rewardedAdsButton ? creditNumber_free : nullptr; }

void Game::OnHourlyCollect() { Collect(*this, HOURLY_GIFT); }
void Game::OnDailyCollect() { Collect(*this, DAILY_GIFT); }
void Game::OnHourlyReady() { Ready(*this, HOURLY_GIFT); }
void Game::KeepGiftsWithinPeriod(bool reschedule) {
    KeepWithinPeriod(*this, HOURLY_GIFT, reschedule);
    KeepWithinPeriod(*this, DAILY_GIFT, reschedule);
}
void Game::OnDailyReady() { Ready(*this, DAILY_GIFT); }

void Game::OnWatchVideo() {
    PlaySound(buttonSound, 0);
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
        PlaySound(creditSound, 0.1f);
        ShowAlert("EARNED COINS", "You've earned " + std::to_string(AD_REWARD) + " coins.", "COLLECT",
                  [this] { OnRewardCollected(); });
    });
}

void Game::OnRewardCollected() {
    if (creditNumber_main) creditNumber_main->SetNumber(_machine.credit());
    if (auto* number = FreeCreditNumber())
        number->SetNumberWithAnimation(_machine.credit(), nullptr, [this] { PlaySound(creditSound, 0); });
}
