#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "engine/Element.h"
#include "engine/Sequence.h"
#include "engine/Texture.h"
#include "game/ScreenMetrics.h"
#include "game/machine/Machine.h"
#include "platform/clock/Clock.h"
#include "game/services/GameServices.h"
#include "game/GameSettings.h"
#include "game/Style.h"
#include "game/popups/Popup.h"
#include "game/BuildSettings.h"
#include "platform/BuildSettings.h"

#include "engine/Audio.h"

namespace engine { class FrameLoop; }
class Reel;
class Number;
class Blink;
class Autoplay;
class GoogleMobileAdsScript;
class VideoAdsScript;

// The game controller: plays the slot machine (a Machine, game/machine/) with its screens,
// sound and services, and runs the start-up. Its work is split by subsystem over several files
// (GameState.cpp, GameSpin.cpp, …).
class Game {
public:
    // ---- constants -------------------------------------------------------------
    // The gifts of the free-credits popup, in credits.
    static constexpr int HOURLY_REWARD = 150;
    static constexpr int DAILY_REWARD = 500;
    static constexpr int AD_REWARD = 120;
    static constexpr const char* PROJECT_NAME = "VORTALUX";
    static constexpr const char* PROJECT_VERSION = platform::build::VERSION;  // the build's project version

    // Achievement ids in win-type order (index = win type − 1).
    std::array<std::string, 9> achievementID;

    // ---- the machine: its tables, state and rules (game/machine/Machine.h) ----------
    const Machine& machine() const { return _machine; }
    // The machine to change: the gifts credit it, tests set it. The screen shows what it holds
    // from its next change on.
    Machine& machine() { return _machine; }

    // ---- game state ------------------------------------------------------------
    bool isSpinning = false;
    bool isRunningEffect = false;
    bool isSound = true;
    bool isReview = false;
    bool isGetReward = false;
    platform::TimePoint hourly{};
    platform::TimePoint daily{};
    engine::ElementRef freegamesObject;
    engine::ElementRef gameView, freeView;

    // ---- screen (GameView.cpp) -----------------------------------------------------
    static constexpr const char* NUMBER_FONT = style::NUMBER_FONT;
    static constexpr const char* COMMON_FONT = style::COMMON_FONT;
    static constexpr const char* TITLE_FONT = style::TITLE_FONT;
    static constexpr const char* BOLD_FONT = style::BOLD_FONT;

    engine::Vec2 SAFE_SIZE, SAFE_POSITION, WIN_SIZE;
    float BANNER_HEIGHT = 100.0f;
    std::vector<Reel*> _reels;
    std::vector<engine::Image*> _lights;
    std::vector<engine::Image*> _paylines;
    Number* creditNumber_main = nullptr;
    Number* creditNumber_free = nullptr;
    std::array<engine::ElementRef, 5> buttons;
    Blink* freeCreditBlink = nullptr;

    // ---- sound ------------------------------------------------------------------------
    engine::AudioPlayer* reelSource = nullptr;
    engine::AudioClipPtr buttonSound, creditSound;
    void PlaySound(const engine::AudioClipPtr& clip, float delay);

    // ---- handlers of the main screen ------------------------------------------------
    void StartSpin();
    void OnLeaderBoard();
    void OnAchievement();
    void OnFreeCredit();

    // ---- popups ---------------------------------------------------------------------
    // An alert with one button; callback (may be empty) runs before the alert goes.
    void ShowAlert(const std::string& title, const std::string& body, const std::string& ok,
                   std::function<void()> callback = nullptr);
    // A confirmation: cancle captions the left button (false), ok the right one (true).
    void ShowConfirm(const std::string& title, const std::string& body, const std::string& cancle,
                     const std::string& ok, std::function<void(bool)> callback);

    // Store links (build settings).
    static constexpr const char* APP_ID = game::build::APP_ID;
    static constexpr const char* REVIEW_URL = game::build::REVIEW_URL;
    static constexpr const char* DEVELOPER_URL = game::build::DEVELOPER_URL;
    // Their web forms (build settings, which a run may override); empty: none.
    std::string REVIEW_WEB_URL = game::build::REVIEW_WEB_URL;
    std::string DEVELOPER_WEB_URL = game::build::DEVELOPER_WEB_URL;

    // ---- free-credits popup (popups/FreeCreditsPopup.cpp) ---------------------------
    bool isHourly = false;  // the hourly gift is due and can be collected
    bool isDaily = false;   // the daily gift likewise
    engine::ElementRef hourlyButton, dailyButton;
    engine::ElementRef hourlyTimer, dailyTimer;  // the countdown labels on the two buttons
    void OnHourlyCollect();
    void OnDailyCollect();
    void OnHourlyReady();
    void OnDailyReady();
    void OnWatchVideo();
    // The rewarded video's answer: complete when it was watched to the end. Nothing happens
    // once the popup it was shown from has gone.
    void OnVideoFinished(bool complete);
    void OnRewardCollected();
    Number* FreeCreditNumber() const;
    // Once the popup has gone with a balance that can't pay the stake but pays a smaller one:
    // a short notice on the main screen of the stake needed and that a lower bet plays, so
    // that SPIN opening the popup again is no mystery. Gone after STAKE_NOTICE_SECONDS or at
    // the next spin.
    void ShowStakeNotice();
    void HideStakeNotice();
    static constexpr double STAKE_NOTICE_SECONDS = 6.0;
    // A gift time further ahead of now than its period (the clock went back) is brought to
    // now + that period and stored, its countdown restarted and, with reschedule, its reminder
    // sent again; a gift already due is kept due. So a gift is never out of reach for longer
    // than its period, and never given twice within one.
    void KeepGiftsWithinPeriod(bool reschedule);

    // ---- the popups themselves -------------------------------------------------------
    void ShowSetting();
    void ShowFreeCredits();
    void ShowReview(bool show);
    // The pay table (popups/Paytable.cpp), opened by the tap area over the information board.
    void ShowPaytable();
    // Autoplay (Autoplay.cpp): started by holding the spin button or by ToggleAutoplay.
    Autoplay* autoplay = nullptr;
    void AddAutoplay();
    void ToggleAutoplay();

    // ---- what covers the main screen (GameCovers.cpp) ----------------------------------
    // The popups, dialogs and service screens open over the machine, lowest first: each
    // would take a tap at the spin button's place.
    std::vector<engine::Element*> OpenCovers() const;

    // ---- spin cycle and settlement (GameSpin.cpp) ------------------------------------
    // Whether a spin may start now: no spin under way, no free-games popup about to open, no
    // popup, dialog or service screen open, and a free game left in a running series.
    // StartSpin and the free games' START check it themselves, whoever calls them.
    bool MayStartSpin() const;
    void StopSpin();       // after the last reel has stopped: the win presentation and the settlement
    void OnSpinCounted();  // the end-of-spin continuation
    // Runs show now if every value set so far is stored, else once it is (the browser's store
    // completes its writes after the frame): what the player sees earned is never ahead of
    // what a restart would find. With an owner, nothing runs once the owner is gone.
    void WhenStored(std::function<void()> show, engine::Element* owner = nullptr);

    // ---- games service (GameReports.cpp) -----------------------------------------------
    bool IsSignedIn() const;

    // ---- reminders (GameReminders.cpp) -------------------------------------------------
    void SendNotifications();
    // One notification delaySecond seconds from now, or on a calendar day "yyyy-MM-dd"
    // whose year may be "xxxx".
    void SendNotification(int id, int64_t delaySecond, const std::string& title, const std::string& message);
    void SendNotification(int id, const std::string& fireDate, const std::string& title, const std::string& message);
    // The platform's permission query; "android.permission.POST_NOTIFICATIONS" is the
    // notification service's answer.
    bool HasUserAuthorizedPermission(const std::string& permission) const;
    // The app going to the background (true) or coming back to the foreground (false).
    void OnApplicationPause(bool paused);

    // ---- ads (GameAds.cpp) -------------------------------------------------------------
    // A full-screen ad when one is ready; callback runs when it is over, or at once.
    void ShowInterstitial(std::function<void()> callback);
    bool IsPrivacyOptionRequired() const;
    void ShowPrivacyOptionsForm();
    // The ad components of the whole run, made with the controller's first ad step.
    std::shared_ptr<GoogleMobileAdsScript> _adMob;
    std::shared_ptr<VideoAdsScript> _videoAds;
    // The handler of the first banner's height in pixels: BANNER_HEIGHT follows the banner.
    void OnBannerHeight(float heightPixels);

    // ---- cross-promotion (GamePromotion.cpp) -------------------------------------------
    engine::Sequence WWWBannerInfo();
    engine::Sequence WWWBannerImage(std::string imageUrl, std::string bannerLink);
    void ShowBanner(const engine::Texture& texture, const std::string& bannerLink);
    bool isBanner = false;
    // The request address up to and including the title key; empty: no fetch (a build
    // setting, which a run's GameSettings may override).
    std::string CROSS_URL = DefaultCrossUrl();
    // The request address for a service's scheme and host ("https://cross.example.com"):
    // its path "/cross/" and the title key; empty for no service.
    static std::string CrossUrlFor(const std::string& service);
    static constexpr const char* CROSS_TITLE = game::build::CROSS_TITLE_KEY;
    // The temporary cache folder, where promotion pictures are kept.
    std::filesystem::path temporaryCachePath;

    // ---- what the start found in the store -------------------------------------------------
    // For the save notice: whether the credit was read from the store (a damaged save may have
    // lost it), and whether a spin under way when the game stopped was lost with its record.
    struct StartFindings {
        bool creditRead = false;
        bool unfinishedSpinLost = false;
    };
    const StartFindings& startFindings() const { return _startFindings; }

    // ---- device --------------------------------------------------------------------------
    void KeepScreenAwake(bool awake);
    const GameServices& services() const { return _services; }

    // ---- win effects (GameEffects.cpp) ---------------------------------------------------
    engine::Sequence ShowLightEffect(int stage);
    engine::Sequence ShowCoins(engine::ElementRef view, int total, int stage);
    engine::Sequence RunPaylineEffect(int line, int passedWithoutWin = 0);
    // Coins for a win of at least twice the total bet: 30 to 100.
    static int CoinCount(int win) { return std::min(win / 5, 70) + 30; }

    // ---- free games (GameFreeGames.cpp) --------------------------------------------------
    engine::Sequence StartFreeGames(int free_new);
    void ShowFreeGamesSummary();
    void ShowFreeGamesAward(int free_new);
    void ShowFreeGamesResume();
    // Where popups stand on this screen: what the popup block needs of the screen metrics.
    popups::Frame PopupFrame() const;

    // Starts a timed sequence of the controller on its frame loop. With an owner element,
    // the sequence ends when the owner is destroyed (a popup's countdown ends with it).
    void Run(engine::Sequence sequence, engine::Element* owner = nullptr);

    // ---- life ------------------------------------------------------------------
    // A game whose one random generator is seeded with seed. The clock outlives the game;
    // loop may be null (no screen: unit tests).
    Game(uint64_t seed, const platform::Clock& clock, engine::FrameLoop* loop = nullptr,
         const GameServices& services = {}, const GameSettings& settings = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // At creation, before Start: screen metrics, frame pacing, banner estimate, audio.
    void Awake(const ScreenInfo& screen);
    // The start-up before the first frame: state from the store, tables, reels, screen, services.
    void Start();

    const platform::Clock& clock() const { return _clock; }

private:
    // What no one outside the controller reads: the reels' motion, the screen's other
    // references, the sounds of the spin cycle.
    std::array<int, Machine::REEL_COUNT> _reelStatus{};  // 1 while the reel spins
    engine::ElementRef coverView;
    std::vector<engine::ElementRef> _paylineElements;  // the elements that carry _paylines
    Number* winNumber = nullptr;
    engine::Label* betNumber = nullptr;
    engine::Label* lineNumber = nullptr;
    engine::AudioPlayer* audioSource = nullptr;
    engine::AudioClipPtr stopSound, winSound, freegamesSound;
    std::array<engine::AudioClipPtr, 4> reelSound{};
    engine::ElementRef rewardedAdsButton;  // the free-credits popup's video button while it is open
    // A free-games award or the end of a series is being shown (its 1 s lead-in runs), or the
    // next free game is on its way: no other spin may start until it has.
    bool isFreeGamesPending = false;
    float _screenHeightPixels = 0;  // of the screen the controller was created on

    // The handlers and steps only the controller calls.
    void OnBetOne();
    void OnPayline();
    void OnReviewAnswer(bool accepted);
    // A store page: the store's own address, else its web form, else an alert that the store
    // can't be opened here. A press always shows something.
    void OpenStorePage(const std::string& storeUrl, const std::string& webUrl);
    bool IsNotificationPermissionGranted() const;
    void AddPaytableArea();
    void SpinReels();
    void OnReelBroken(int gap, int tag);
    void OnReelStopped(int tag);
    void UpdateResult();
    void RecordPlayerFigures();  // "BigWin" and "WonTypes", part of the settlement
    // The spin just paid for and drawn, stored with the balance after its cost in the frame
    // of the tap; the settlement removes it in its own transaction.
    void StoreUnfinishedSpin(int64_t cost);
    // The commit that holds the spin under way (SecurityPlayerPrefs::PendingCommit at its tap).
    uint64_t _spinCommit = 0;
    // The stored "PlayCount" plus one, held below the 32-bit limit.
    static int NextCount(int stored);
    // The stored total of all wins (64-bit, else 32-bit, else 0), in 0…CREDIT_LIMIT.
    static int64_t StoredWinAll();
    void ReportSpin();
    // Shows a screen of the games service, signing in interactively first when needed.
    void ShowGamesScreen(std::function<void(platform::GamesService&)> show);
    void RequestNotificationPermission();
    void OnForeground();  // four hours after the last promotion, the next one is looked for
    static std::string DefaultCrossUrl();
    engine::Sequence HighlightPayline(int lines);
    // The free-games popup of a series: its summary (0), an award (> 0), or the resumption
    // of unfinished games (−1).
    void ShowFreeAlert(int free_new);
    popups::Popup OpenFreeGamesPopup();
    void ShowFreeGamesStart(const std::string& text);

    // R(a, b): uniform integer a <= R < b from the game's one generator, the machine's.
    int R(int a, int b) { return _machine.R(a, b); }
    // The outcome step of a spin, with the stored "ScatterCount" and "PlayCount".
    void RunOutcomeStep();

protected:
    // ---- start-up steps, in the order Start takes them (GameState.cpp) ----------------
    void LoadState();            // switches, gift times and the machine's figures from the store
    void RestoreReelPositions(); // the stops of the last spin
    void ResetSpinResults();     // no reel turning
    // Steps that belong to the screen and the services; each is one place in the start-up.
    void FindViewContainers();   // "GameView", "FreeView", "CoverView"
    void InitGameView();         // the main screen
    void CountStart();           // "OpenCount", and the promotion looked for from the seventh start on
    void FetchCrossPromotion();
    void SignInGamesService();
    void ScheduleReminders();
    void InitVideoAds();
    void ResumeFreeGames();      // the unfinished series offered again
    // A spin paid for and drawn before the game stopped, found by the start-up; read before
    // the screen is built so that the reels show its stops (GameResume.cpp).
    bool ReadUnfinishedSpin();
    // Settles that spin as the spin cycle would have: win, counters, stops, award.
    void ResumeUnfinishedSpin();
    bool _hasUnfinishedSpin = false;
    StartFindings _startFindings;

    void StartAdService();            // at creation
    void RegisterNotificationChannel();  // at creation

public:
    // Told the name of each start-up step as it begins ("views", "screen", "promotion",
    // "sign-in", "reminders", "video ads", "resume free games"): what a maintainer or a
    // test reads to see the start-up's order.
    std::function<void(const std::string& step)> onStartupStep;

protected:
    void StartupStep(const char* step) { if (onStartupStep) onStartupStep(step); }
    GameServices _services;

    // The slot machine the game plays, with the game's one random generator.
    Machine _machine;
    std::unique_ptr<engine::AudioPlayer> _effectsPlayer, _reelPlayer;
    // The holiday greetings' hours come from a stream of their own, split from the game's
    // generator at creation: how often reminders are scheduled (every background, every
    // tenth spin) never changes what the reels show for a seed.
    machine::Random _reminderRandom;
    // The host's clock within the dates the game can store (see DateRangeClock).
    platform::DateRangeClock _clock;
    engine::FrameLoop* _loop;
};
