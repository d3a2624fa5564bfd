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
#include "game/Announcer.h"
#include "game/FreeCreditGifts.h"
#include "game/GameSettings.h"
#include "game/GameSounds.h"
#include "game/MainScreen.h"
#include "game/ScreenLayout.h"
#include "game/ScreenMetrics.h"
#include "game/BuildSettings.h"
#include "game/Style.h"
#include "game/machine/Machine.h"
#include "game/popups/Popup.h"
#include "game/services/GameServices.h"
#include "platform/BuildSettings.h"
#include "platform/clock/Clock.h"


namespace engine { class FrameLoop; }
class Autoplay;
class GoogleMobileAdsScript;
class VideoAdsScript;
struct GiftRule;

// The game controller: plays the slot machine (a Machine, game/machine/) with its screens,
// sound and services, and runs the start-up. Its work is split by subsystem over several files
// (GameState.cpp, GameSpin.cpp, …). What it holds is read through the accessors below and
// changed by its operations; a test sets up a state with the machine's own setters or the few
// below that are named for it.
class Game {
public:
    // ---- constants -------------------------------------------------------------------
    // The gifts of the free-credits popup, in credits.
    static constexpr int HOURLY_REWARD = 150;
    static constexpr int DAILY_REWARD = 500;
    static constexpr int AD_REWARD = 120;
    static constexpr const char* PROJECT_NAME = "VORTALUX";
    static constexpr const char* PROJECT_VERSION = platform::build::VERSION;  // the build's project version
    static constexpr const char* NUMBER_FONT = style::NUMBER_FONT;
    static constexpr const char* COMMON_FONT = style::COMMON_FONT;
    static constexpr const char* TITLE_FONT = style::TITLE_FONT;
    static constexpr const char* BOLD_FONT = style::BOLD_FONT;
    // Store links and their web forms (build settings; a web form may be empty: none).
    static constexpr const char* APP_ID = game::build::APP_ID;
    static constexpr const char* REVIEW_URL = game::build::REVIEW_URL;
    static constexpr const char* DEVELOPER_URL = game::build::DEVELOPER_URL;
    static constexpr const char* REVIEW_WEB_URL = game::build::REVIEW_WEB_URL;
    static constexpr const char* DEVELOPER_WEB_URL = game::build::DEVELOPER_WEB_URL;
    static constexpr const char* CROSS_TITLE = game::build::CROSS_TITLE_KEY;
    // How long the main screen says which stake plays, once the free-credits popup has gone.
    static constexpr double STAKE_NOTICE_SECONDS = 6.0;
    // Coins for a win of at least twice the total bet: 30 to 100.
    static int CoinCount(int win) { return std::min(win / 5, 70) + 30; }

    // ---- life ------------------------------------------------------------------------
    // A game whose one random generator is seeded with seed. The clock outlives the game;
    // loop may be null (no screen: unit tests).
    Game(uint64_t seed, const platform::Clock& clock, engine::FrameLoop* loop = nullptr,
         const GameServices& services = {}, const GameSettings& settings = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // At creation, before Start: screen metrics, banner estimate, the ad service, audio.
    void Awake(const ScreenInfo& screen);
    // The start-up before the first frame: state from the store, tables, reels, screen, services.
    void Start();
    // Told the name of each start-up step as it begins ("views", "screen", "promotion",
    // "sign-in", "reminders", "video ads", "resume free games"): what a maintainer or a
    // test reads to see the start-up's order.
    void ObserveStartup(std::function<void(const std::string& step)> observer);

    // ---- what the game holds ------------------------------------------------------------
    // The machine: its tables, state and rules (game/machine/Machine.h).
    const Machine& machine() const { return _machine; }
    // The machine to change, for a test's set-up; the screen shows what it holds from its next
    // change on.
    Machine& machine() { return _machine; }
    const platform::Clock& clock() const { return _clock; }
    const GameServices& services() const { return _services; }
    // The screen in design units; BANNER_HEIGHT follows the banner once it has loaded.
    const ScreenMetrics& metrics() const { return _metrics; }
    // The places of what follows the screen; whatever is added over the game that stands by
    // the screen's edges or the banner is placed through it.
    ScreenLayout& layout() { return _layout; }
    // A new screen (a rotation, a resized window or page): everything is laid out again as a
    // start on that screen would lay it out, and whatever is in play goes on.
    void SetScreen(const ScreenInfo& screen);
    // Places e on the board at offset from its centre, at the board's scale.
    static void PlaceOnBoard(engine::Element& e, const ScreenMetrics& m, engine::Vec2 offset);
    const ViewContainers& views() const { return _views; }
    const MainScreen& mainScreen() const { return _screen; }
    const GameSounds& sounds() const { return _sounds; }
    const FreeCreditGifts& gifts() const { return _gifts; }
    // What the game says aloud (spin results, credit, gifts, free games): a front end listens.
    Announcer& announcer() { return _announcer; }
    // The player asked for less motion: shorter spins, no coin shower, a steady glow. Every
    // rule and figure stays.
    bool IsReducedMotion() const { return _reducedMotion; }
    // Achievement ids in win-type order (index = win type − 1).
    const std::array<std::string, 9>& achievementIds() const { return achievementID; }
    // The caption "FREE GAMES n OF m" while a series is played; null otherwise.
    engine::Element* freeGamesCaption() const { return freegamesObject.Get(); }
    // The free-credits popup's credit display while the popup is open; null otherwise.
    Number* FreeCreditNumber() const;
    // Autoplay (Autoplay.cpp), on the main screen once it is built; started by holding the
    // spin button or by ToggleAutoplay.
    const Autoplay* autoplay() const { return _autoplay; }
    // The ad components of the whole run, made with the controller's first ad step.
    GoogleMobileAdsScript* adMob() const { return _adMob.get(); }
    VideoAdsScript* videoAds() const { return _videoAds.get(); }

    // A spin is under way: from the spin button until its win has been counted up.
    bool IsSpinning() const { return isSpinning; }
    // The win presentation runs (lamps, payline walk, coins); each of its chains ends at its
    // next step once this is cleared.
    bool IsRunningEffect() const { return isRunningEffect; }
    bool IsSoundOn() const { return isSound; }
    // The player answered the review prompt "REVIEW NOW": it is never offered again.
    bool IsReviewed() const { return isReview; }
    // A rewarded video was watched to the end since the free-credits popup opened.
    bool EarnedVideoReward() const { return isGetReward; }
    bool IsBannerShown() const { return isBanner; }
    // For the save notice: whether the start found the credit in the store (a damaged save may
    // have lost it), and whether a spin under way when the game stopped was lost with its record.
    struct StartFindings {
        bool creditRead = false;
        bool unfinishedSpinLost = false;
    };
    const StartFindings& startFindings() const { return _startFindings; }

    // ---- states a test sets up directly, as play would reach them -------------------------
    // A spin under way, as the spin cycle holds it until the count-up has ended; the win
    // presentation running, as a winning spin's landing starts it: a test of one effect sets
    // them around it.
    void SetSpinning(bool spinning) { isSpinning = spinning; }
    void SetRunningEffect(bool running) { isRunningEffect = running; }
    // When the next hourly and daily gifts are due, as the start-up reads them from the store.
    void SetGiftTimes(platform::TimePoint hourly, platform::TimePoint daily);

    // ---- what covers the main screen (GameCovers.cpp) ------------------------------------
    // The popups, dialogs and service screens open over the machine, lowest first: each
    // would take a tap at the spin button's place.
    std::vector<engine::Element*> OpenCovers() const;
    // Where popups stand on this screen: what the popup block needs of the screen metrics.
    popups::Frame PopupFrame();

    // ---- handlers of the main screen and the popups ---------------------------------------
    void StartSpin();
    void OnLeaderBoard();
    void OnAchievement();
    void OnFreeCredit();
    void OnHourlyCollect();
    void OnDailyCollect();
    // The rewarded video's answer: complete when it was watched to the end. Nothing happens
    // once the popup it was shown from has gone.
    void OnVideoFinished(bool complete);
    void ToggleAutoplay();
    // The app going to the background (true) or coming back to the foreground (false).
    void OnApplicationPause(bool paused);

    // ---- popups -------------------------------------------------------------------------
    // An alert with one button; callback (may be empty) runs before the alert goes.
    void ShowAlert(const std::string& title, const std::string& body, const std::string& ok,
                   std::function<void()> callback = nullptr);
    // A confirmation: cancle captions the left button (false), ok the right one (true).
    void ShowConfirm(const std::string& title, const std::string& body, const std::string& cancle,
                     const std::string& ok, std::function<void(bool)> callback);
    void ShowReview(bool show);
    void ShowSetting();
    // The pay table (popups/Paytable.cpp), opened by the tap area over the information board.
    void ShowPaytable();
    void ShowFreeGamesSummary();
    void ShowFreeGamesAward(int free_new);
    void ShowFreeGamesResume();
    // Once the free-credits popup has gone with a balance that can't pay the stake but pays a
    // smaller one: a short notice on the main screen of the stake needed and that a lower bet
    // plays, so that SPIN opening the popup again is no mystery. Gone after
    // STAKE_NOTICE_SECONDS or at the next spin.
    void ShowStakeNotice();
    // A full-screen ad when one is ready; callback runs when it is over, or at once.
    void ShowInterstitial(std::function<void()> callback);
    void ShowBanner(const engine::Texture& texture, const std::string& bannerLink);

    // ---- the spin cycle and its effects (GameSpin.cpp, GameEffects.cpp) ------------------
    // Whether a spin may start now: no spin under way, no free-games popup about to open, no
    // popup, dialog or service screen open, and a free game left in a running series.
    // StartSpin and the free games' START check it themselves, whoever calls them.
    bool MayStartSpin() const;
    void StopSpin();  // after the last reel has stopped: the win presentation and the settlement
    void PlaySound(const engine::AudioClipPtr& clip, float delay);
    engine::Sequence ShowLightEffect(int stage);
    engine::Sequence RunPaylineEffect(int line, int passedWithoutWin = 0);
    engine::Sequence StartFreeGames(int free_new);
    // Starts a timed sequence of the controller on its frame loop. With an owner element,
    // the sequence ends when the owner is destroyed (a popup's countdown ends with it).
    void Run(engine::Sequence sequence, engine::Element* owner = nullptr);

    // ---- services ---------------------------------------------------------------------
    bool IsSignedIn() const;
    bool IsPrivacyOptionRequired() const;
    void SendNotifications();
    // One notification delaySecond seconds from now, or on a calendar day "yyyy-MM-dd"
    // whose year may be "xxxx".
    void SendNotification(int id, int64_t delaySecond, const std::string& title, const std::string& message);
    void SendNotification(int id, const std::string& fireDate, const std::string& title, const std::string& message);
    // The platform's permission query; "android.permission.POST_NOTIFICATIONS" is the
    // notification service's answer.
    bool HasUserAuthorizedPermission(const std::string& permission) const;
    engine::Sequence WWWBannerInfo();
    engine::Sequence WWWBannerImage(std::string imageUrl, std::string bannerLink);

private:
    // ---- start-up, in the order Start takes its steps (GameState.cpp) --------------------
    void LoadState();            // switches, gift times and the machine's figures from the store
    void RestoreReelPositions(); // the stops of the last spin
    void ResetSpinResults();     // no reel turning
    // A spin paid for and drawn before the game stopped, found by the start-up; read before
    // the screen is built so that the reels show its stops (GameResume.cpp).
    bool ReadUnfinishedSpin();
    void FindViewContainers();   // "GameView", "FreeView", "CoverView"
    void InitGameView();         // the main screen (GameView.cpp)
    void CountStart();           // "OpenCount", and the promotion looked for from the seventh start on
    void FetchCrossPromotion();
    void SignInGamesService();
    void ScheduleReminders();
    void InitVideoAds();
    // Settles the spin ReadUnfinishedSpin found as the spin cycle would have: win, counters,
    // stops, award.
    void ResumeUnfinishedSpin();
    void ResumeFreeGames();      // the unfinished series offered again
    void StartupStep(const char* step) { if (_startupObserver) _startupObserver(step); }
    void StartAdService();            // at creation
    void RegisterNotificationChannel();  // at creation

    // ---- the main screen's parts (GameView.cpp) ----------------------------------------
    void AddReels(engine::Element& reelArea);
    void AddCounterBoxes(engine::Element& machine);
    void AddControlButtons(engine::Element& machine);
    void AddPaytableArea();
    void AddAutoplay();
    void OnBetOne();
    void OnPayline();

    // ---- the spin cycle (GameSpin.cpp) --------------------------------------------------
    void SpinReels();
    // The share of its usual time the reels' spin takes: 1, or less with reduced motion (the
    // same draws decide each reel's stop, so the outcome and the draws that follow are kept).
    float SpinPace() const { return _reducedMotion ? REDUCED_SPIN_PACE : 1.0f; }
    static constexpr float REDUCED_SPIN_PACE = 0.25f;
    void OnReelBroken(int gap, int tag);
    void OnReelStopped(int tag);
    void UpdateResult();
    void OnSpinCounted();  // the end-of-spin continuation
    void RecordPlayerFigures();  // "BigWin" and "WonTypes", part of the settlement
    // The spin just paid for and drawn, stored with the balance after its cost in the frame
    // of the tap; the settlement removes it in its own transaction.
    void StoreUnfinishedSpin(int64_t cost);
    // The outcome step of a spin, with the stored "ScatterCount" and "PlayCount".
    void RunOutcomeStep();
    // The stored "PlayCount" plus one, held below the 32-bit limit.
    static int NextCount(int stored);
    // The stored total of all wins (64-bit, else 32-bit, else 0), in 0…CREDIT_LIMIT.
    static int64_t StoredWinAll();
    // Runs show now if every value set so far is stored, else once it is (the browser's store
    // completes its writes after the frame): what the player sees earned is never ahead of
    // what a restart would find. With an owner, nothing runs once the owner is gone.
    void WhenStored(std::function<void()> show, engine::Element* owner = nullptr);
    // R(a, b): uniform integer a <= R < b from the game's one generator, the machine's.
    int R(int a, int b) { return _machine.R(a, b); }

    // ---- win effects (GameEffects.cpp) ----------------------------------------------------
    engine::Sequence ShowCoins(engine::ElementRef view, int total, int stage);
    engine::Sequence HighlightPayline(int lines);

    // ---- free games (GameFreeGames.cpp) -------------------------------------------------
    // The free-games popup of a series: its summary (0), an award (> 0), or the resumption
    // of unfinished games (−1).
    void ShowFreeAlert(int free_new);
    popups::Popup OpenFreeGamesPopup();
    void ShowFreeGamesStart(const std::string& text);
    // Free games keep the screen from sleeping until their summary is closed.
    void KeepScreenAwake(bool awake);

    // ---- the free-credits popup (popups/FreeCreditsPopup.cpp) ----------------------------
    void ShowFreeCredits();
    void AddFreeCreditsClose(popups::Popup popup);
    void AfterFreeCreditsAd(const popups::Popup& popup);
    void AddGiftButton(engine::Element& panel, const GiftRule& gift);
    void AddVideoButton(engine::Element& panel);
    void CollectGift(const GiftRule& gift);
    void OnGiftReady(const GiftRule& gift);
    // A gift time further ahead of now than its period (the clock went back) is brought to
    // now + that period and stored, its countdown restarted and, with reschedule, its reminder
    // sent again; a gift already due is kept due. So a gift is never out of reach for longer
    // than its period, and never given twice within one.
    void KeepGiftsWithinPeriod(bool reschedule);
    void KeepGiftWithinPeriod(const GiftRule& gift, bool reschedule);
    void OnWatchVideo();
    void OnRewardCollected();
    void HideStakeNotice();

    // ---- the settings popup and the dialogs (popups/SettingsPopup.cpp, GamePopups.cpp) ------
    void AddSettingsClose(popups::Popup popup);
    void AddSoundSwitch(engine::Element& panel);
    void AddStoreLinks(engine::Element& panel);
    void AddPrivacyAndNotifications(engine::Element& panel);
    void OnReviewAnswer(bool accepted);
    // A store page: the store's own address, else its web form, else an alert that the store
    // can't be opened here. A press always shows something.
    void OpenStorePage(const std::string& storeUrl, const std::string& webUrl);
    bool IsNotificationPermissionGranted() const;

    // ---- services (GameAds.cpp, GameReports.cpp, GameReminders.cpp, GamePromotion.cpp) -----
    void MakeAdComponents();
    void ShowPrivacyOptionsForm();
    // The handler of the first banner's height in pixels: BANNER_HEIGHT follows the banner.
    void OnBannerHeight(float heightPixels);
    // BANNER_HEIGHT and the board for a banner of that many pixels on the current screen.
    void FollowBanner(float heightPixels);
    void ReportSpin();
    // Shows a screen of the games service, signing in interactively first when needed.
    void ShowGamesScreen(std::function<void(platform::GamesService&)> show);
    void RequestNotificationPermission();
    void OnForeground();  // four hours after the last promotion, the next one is looked for
    // The request address for a service's scheme and host ("https://cross.example.com"):
    // its path "/cross/" and the title key; empty for no service.
    static std::string CrossUrlFor(const std::string& service);
    static std::string DefaultCrossUrl();

    // ---- state ---------------------------------------------------------------------------
    GameServices _services;
    // The slot machine the game plays, with the game's one random generator.
    Machine _machine;
    // The holiday greetings' hours come from a stream of their own, split from the game's
    // generator at creation: how often reminders are scheduled (every background, every
    // tenth spin) never changes what the reels show for a seed.
    machine::Random _reminderRandom;
    // The host's clock within the dates the game can store (see DateRangeClock).
    platform::DateRangeClock _clock;
    engine::FrameLoop* _loop;

    bool isSpinning = false;
    bool isRunningEffect = false;
    // A free-games award or the end of a series is being shown (its 1 s lead-in runs), or the
    // next free game is on its way: no other spin may start until it has.
    bool isFreeGamesPending = false;
    bool isSound = true;
    bool isReview = false;
    bool isGetReward = false;
    bool isBanner = false;
    std::array<std::string, 9> achievementID;
    std::array<int, Machine::REEL_COUNT> _reelStatus{};  // 1 while the reel spins
    // The commit that holds the spin under way (SecurityPlayerPrefs::PendingCommit at its tap).
    uint64_t _spinCommit = 0;
    bool _hasUnfinishedSpin = false;
    StartFindings _startFindings;
    std::function<void(const std::string& step)> _startupObserver;

    ScreenMetrics _metrics;
    float _screenHeightPixels = 0;  // of the screen the game is laid out for
    float _bannerEstimate = 100;    // BANNER_HEIGHT before a banner has told its height
    float _bannerHeightPixels = 0;  // of the last banner loaded; 0 before one
    ScreenLayout _layout;
    ViewContainers _views;
    MainScreen _screen;
    engine::ElementRef freegamesObject;
    GameSounds _sounds;
    FreeCreditGifts _gifts;
    // The free-credits popup's credit display and video button, while the popup is open.
    Number* creditNumber_free = nullptr;
    engine::ElementRef rewardedAdsButton;
    Autoplay* _autoplay = nullptr;
    std::shared_ptr<GoogleMobileAdsScript> _adMob;
    std::shared_ptr<VideoAdsScript> _videoAds;

    // What a run may set (GameSettings): the promotion's request address up to and including
    // the title key (empty: no fetch), the cache folder of its pictures, the store pages' web
    // forms.
    std::string CROSS_URL = DefaultCrossUrl();
    std::filesystem::path temporaryCachePath;
    std::string _reviewWebUrl = REVIEW_WEB_URL;
    std::string _developerWebUrl = DEVELOPER_WEB_URL;
    bool _reducedMotion = false;
    Announcer _announcer;
};
