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
#include "engine/Random.h"
#include "platform/clock/Clock.h"
#include "game/services/GameServices.h"
#include "game/GameSettings.h"
#include "game/Style.h"
#include "game/popups/Popup.h"
#include "game/StoreLinks.h"

#include "engine/Audio.h"

#ifndef VORTALUX_CROSS_TITLE_KEY
#define VORTALUX_CROSS_TITLE_KEY "vtx.vortalux"
#endif

namespace engine { class FrameLoop; }
class Reel;
class Number;
class Blink;
class Autoplay;
class GoogleMobileAdsScript;
class VideoAdsScript;

// The game controller: owns the slot machine's state, its tables and its start-up.
// Its work is split by subsystem over several files (GameState.cpp, GameOutcome.cpp, …).
class Game {
public:
    // ---- constants -------------------------------------------------------------
    static constexpr int64_t CREDITS = 1000;
    static constexpr int HOURLY_REWARD = 150;
    static constexpr int DAILY_REWARD = 500;
    static constexpr int AD_REWARD = 120;
    static constexpr int REEL_COUNT = 3;
    static constexpr int MULTIPLE1 = 3;
    static constexpr int MULTIPLE2 = 2;
    static constexpr int MAXBET = 9;
    static constexpr const char* PROJECT_NAME = "VORTALUX";
    static constexpr const char* PROJECT_VERSION = VORTALUX_VERSION;  // the build's project version

    // Ranges in which none of the game's arithmetic can overflow; play never reaches their
    // ends. Stored values beyond them (a damaged or edited save) are brought inside.
    static constexpr int64_t CREDIT_LIMIT = INT64_MAX / 4;  // the balance and the total of all wins
    // A bet per line up to this keeps the win of a whole series of top wins within an int;
    // bets above MAXBET that a save holds are kept and wrap at the next press.
    static constexpr int BET_LIMIT = 100;

    static constexpr int REEL_LENGTH = 22;
    static constexpr int PAYLINE_COUNT = 20;
    static constexpr int FREE_GAMES_PER_AWARD = 12;
    static constexpr int MAX_FREE_GAMES = 100;
    // Stops 13…17 bring a wild (triple diamond at 14, double diamond at 16) into view.
    static constexpr int WILD_STOP_FIRST = 13;
    static constexpr int WILD_STOP_LAST = 17;

    // Symbol codes.
    enum Symbol : int {
        BLANK = 0, TRIPLE_DIAMOND = 1, DOUBLE_DIAMOND = 2, RED_SEVEN = 3, PURPLE_SEVEN = 4,
        TRIPLE_BAR = 5, DOUBLE_BAR = 6, SINGLE_BAR = 7, CHERRY = 8, SCATTER = 9
    };

    using Strip = std::array<int, REEL_LENGTH>;
    static constexpr std::array<Strip, REEL_COUNT> REEL_STRIPS = {{
        {7, 0, 9, 0, 5, 0, 4, 0, 7, 0, 8, 0, 6, 0, 1, 0, 2, 0, 3, 0, 7, 0},
        {3, 0, 6, 0, 9, 0, 5, 0, 5, 0, 8, 0, 4, 0, 1, 0, 2, 0, 7, 0, 5, 0},
        {7, 0, 4, 0, 9, 0, 5, 0, 6, 0, 3, 0, 7, 0, 1, 0, 2, 0, 8, 0, 7, 0},
    }};
    // Row codes per reel (0 lower, 1 centre, 2 upper) of lines 1…20.
    static constexpr std::array<std::array<int, REEL_COUNT>, PAYLINE_COUNT> PAYLINE_TABLE = {{
        {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {2, 1, 0}, {0, 1, 2}, {0, 1, 0}, {1, 0, 1},
        {1, 2, 1}, {2, 1, 2}, {2, 1, 1}, {0, 1, 1}, {1, 2, 2}, {1, 0, 0}, {2, 2, 1},
        {0, 0, 1}, {1, 1, 2}, {1, 1, 0}, {2, 0, 2}, {0, 2, 0}, {2, 2, 0},
    }};

    // Achievement ids in win-type order (index = win type − 1).
    std::array<std::string, 9> achievementID;

    // ---- game state ------------------------------------------------------------
    int64_t _credit = 0;
    int _bet = 0;
    int _payline = 0;
    int _win = 0;
    int _scatter = 0;
    int _freeWin = 0;
    int _freeLeft = 0;
    int _freeTotal = 0;
    int _playCount = 0;
    int _luckyTimer = 0;
    std::array<Strip, REEL_COUNT> REEL{};
    std::array<std::array<int, REEL_COUNT>, PAYLINE_COUNT> PAYLINE{};
    std::array<int, REEL_COUNT> _reelIndex{};
    std::array<std::array<int, 3>, REEL_COUNT> _reelItem{};  // [reel][row code]
    std::array<int, REEL_COUNT> _reelStatus{};
    std::array<std::array<int, REEL_COUNT>, PAYLINE_COUNT> _winPosition{};
    std::array<int, PAYLINE_COUNT> _winType{};
    std::array<int, PAYLINE_COUNT> _winPayline{};
    std::array<int, REEL_COUNT> _scatterPosition{};
    bool isSpinning = false;
    bool isRunningEffect = false;
    bool isSound = true;
    bool isReview = false;
    bool isGetReward = false;
    platform::TimePoint hourly{};
    platform::TimePoint daily{};
    engine::ElementRef freegamesObject;
    engine::ElementRef gameView, freeView, coverView;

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
    std::vector<engine::ElementRef> _paylineElements;  // the elements that carry _paylines
    Number* creditNumber_main = nullptr;
    Number* winNumber = nullptr;
    Number* creditNumber_free = nullptr;
    engine::Label* betNumber = nullptr;
    engine::Label* lineNumber = nullptr;
    std::array<engine::ElementRef, 5> buttons;
    Blink* freeCreditBlink = nullptr;

    // ---- sound ------------------------------------------------------------------------
    engine::AudioPlayer* audioSource = nullptr;
    engine::AudioPlayer* reelSource = nullptr;
    engine::AudioClipPtr buttonSound, stopSound, winSound, freegamesSound, creditSound;
    std::array<engine::AudioClipPtr, 4> reelSound{};
    void PlaySound(const engine::AudioClipPtr& clip, float delay);

    // ---- handlers of the main screen ------------------------------------------------
    void StartSpin();
    void OnBetOne();
    void OnPayline();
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
    void OnReviewAnswer(bool accepted);

    // Store links (build settings).
    static constexpr const char* APP_ID = VORTALUX_APP_ID;
    static constexpr const char* REVIEW_URL = VORTALUX_REVIEW_URL;
    static constexpr const char* DEVELOPER_URL = VORTALUX_DEVELOPER_URL;
    // Their web forms (build settings, which a run may override); empty: none.
    std::string REVIEW_WEB_URL = VORTALUX_REVIEW_WEB_URL;
    std::string DEVELOPER_WEB_URL = VORTALUX_DEVELOPER_WEB_URL;
    // A store page: the store's own address, else its web form, else an alert that the store
    // can't be opened here. A press always shows something.
    void OpenStorePage(const std::string& storeUrl, const std::string& webUrl);

    // ---- free-credits popup (popups/FreeCreditsPopup.cpp) ---------------------------
    bool isHourly = false;  // the hourly gift is due and can be collected
    bool isDaily = false;   // the daily gift likewise
    engine::ElementRef hourlyButton, dailyButton, rewardedAdsButton;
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

    // ---- settings popup (popups/SettingsPopup.cpp) ----------------------------------
    bool IsNotificationPermissionGranted() const;

    // The popups themselves.
    void ShowSetting();
    void ShowFreeCredits();
    void ShowReview(bool show);
    // The pay table (popups/Paytable.cpp), opened by the tap area over the information board.
    void ShowPaytable();
    void AddPaytableArea();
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
    // A free-games award or the end of a series is being shown (its 1 s lead-in runs), or the
    // next free game is on its way: no other spin may start until it has.
    bool isFreeGamesPending = false;
    void SpinReels();
    void OnReelBroken(int gap, int tag);
    void OnReelStopped(int tag);
    void StopSpin();
    void UpdateResult();
    void OnSpinCounted();  // the end-of-spin continuation
    void RecordPlayerFigures();  // "BigWin" and "WonTypes", part of the settlement

    // The spin just paid for and drawn, stored with the balance after its cost in the frame
    // of the tap; the settlement removes it in its own transaction.
    void StoreUnfinishedSpin(int64_t cost);
    // The commit that holds the spin under way (SecurityPlayerPrefs::PendingCommit at its tap).
    uint64_t _spinCommit = 0;
    // Runs show now if every value set so far is stored, else once it is (the browser's store
    // completes its writes after the frame): what the player sees earned is never ahead of
    // what a restart would find. With an owner, nothing runs once the owner is gone.
    void WhenStored(std::function<void()> show, engine::Element* owner = nullptr);
    // The stored "PlayCount" plus one, held below the 32-bit limit.
    static int NextCount(int stored);
    // The stored total of all wins (64-bit, else 32-bit, else 0), in 0…CREDIT_LIMIT.
    static int64_t StoredWinAll();

    // ---- games service (GameReports.cpp) -----------------------------------------------
    bool IsSignedIn() const;
    void ReportSpin();
    // Shows a screen of the games service, signing in interactively first when needed.
    void ShowGamesScreen(std::function<void(platform::GamesService&)> show);

    // ---- reminders (GameReminders.cpp) -------------------------------------------------
    void SendNotifications();
    // One notification delaySecond seconds from now, or on a calendar day "yyyy-MM-dd"
    // whose year may be "xxxx".
    void SendNotification(int id, int64_t delaySecond, const std::string& title, const std::string& message);
    void SendNotification(int id, const std::string& fireDate, const std::string& title, const std::string& message);
    void RequestNotificationPermission();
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
    float _screenHeightPixels = 0;  // of the screen the controller was created on

    // ---- cross-promotion (GamePromotion.cpp) -------------------------------------------
    engine::Sequence WWWBannerInfo();
    engine::Sequence WWWBannerImage(std::string imageUrl, std::string bannerLink);
    void ShowBanner(const engine::Texture& texture, const std::string& bannerLink);
    void OnForeground();
    bool isBanner = false;
    // The request address up to and including the title key; empty: no fetch (a build
    // setting, which a run's GameSettings may override).
    std::string CROSS_URL = DefaultCrossUrl();
    static std::string DefaultCrossUrl();
    // The request address for a service's scheme and host ("https://cross.example.com"):
    // its path "/cross/" and the title key; empty for no service.
    static std::string CrossUrlFor(const std::string& service);
    static constexpr const char* CROSS_TITLE = VORTALUX_CROSS_TITLE_KEY;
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
    engine::Sequence HighlightPayline(int lines);
    engine::Sequence RunPaylineEffect(int line, int passedWithoutWin = 0);
    // Coins for a win of at least twice the total bet: 30 to 100.
    static int CoinCount(int win) { return std::min(win / 5, 70) + 30; }

    // ---- free games (GameFreeGames.cpp) --------------------------------------------------
    engine::Sequence StartFreeGames(int free_new);
    // The free-games popup of a series: its summary (0), an award (> 0), or the resumption
    // of unfinished games (−1).
    void ShowFreeAlert(int free_new);
    void ShowFreeGamesSummary();
    void ShowFreeGamesAward(int free_new);
    void ShowFreeGamesResume();
    // Where popups stand on this screen: what the popup block needs of the screen metrics.
    popups::Frame PopupFrame() const;

    // Starts a timed sequence of the controller on its frame loop. With an owner element,
    // the sequence ends when the owner is destroyed (a popup's countdown ends with it).
    void Run(engine::Sequence sequence, engine::Element* owner = nullptr);

    // ---- life ------------------------------------------------------------------
    // The random generator and clock outlive the game; loop may be null (no screen:
    // the math tool and unit tests).
    Game(engine::Random& random, const platform::Clock& clock, engine::FrameLoop* loop = nullptr,
         const GameServices& services = {}, const GameSettings& settings = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // At creation, before Start: screen metrics, frame pacing, banner estimate, audio.
    void Awake(const ScreenInfo& screen);
    // The start-up before the first frame: state from the store, tables, reels, screen, services.
    void Start();

    // R(a, b): uniform integer a <= R < b from the game's one generator.
    int R(int a, int b) { return _random.R(a, b); }
    engine::Random& random() { return _random; }
    const platform::Clock& clock() const { return _clock; }

    // ---- spin outcome and win evaluation (GameOutcome.cpp) -------------------------
    void GetItems();
    void GetWin();
    bool GetScatter();
    // The outcome step of a spin, reading the stored "ScatterCount" and "PlayCount".
    void RunOutcomeStep();
    // The same rules with the two counters given: what the math tool drives.
    void DrawOutcome(int scatterCount, int playCount);

    // The state arithmetic of a spin, shared by the spin cycle and the math tool.
    int64_t TotalBet() const { return int64_t(_bet) * _payline; }
    // Pays for the spin (nothing in a free game) and counts it: free wins and games of an
    // ended series are cleared, the cost taken, _playCount advanced, _win and _scatter cleared.
    void PayForSpin();
    // The settlement's arithmetic: the win is paid and a free game is used up.
    void SettleSpin();
    // After a spin that showed three scatters: 12 more free games, at most 100 in a series.
    // Returns the number of games added.
    int AwardFreeGames();

    // ---- outcome internals ----------------------------------------------------------
    // Pieces of the outcome step that the math tool and the tests drive directly. The
    // game itself never sets the hooks, so its draws are exactly those of DrawOutcome.
    static constexpr int NORMAL_THRESHOLD = 35;  // wild re-draw when a draw 0…99 exceeds it
    static constexpr int LUCKY_THRESHOLD = 65;   // the same during a lucky streak
    // A lucky streak is the machine's wild mode: fewer wild stops are drawn again. It lasts
    // LUCKY_SPINS_MIN … LUCKY_SPINS_MAX spins and starts at once when the balance after paying a
    // spin is below LUCKY_BETS × the bet per line, else at random, LUCKY_CHANCES in 1000 spins
    // below LUCKY_LOW_BALANCE, below LUCKY_MID_BALANCE and from there on.
    static constexpr int LUCKY_SPINS_MIN = 7, LUCKY_SPINS_MAX = 11;
    static constexpr int LUCKY_BETS = 10;
    static constexpr int64_t LUCKY_LOW_BALANCE = 1000, LUCKY_MID_BALANCE = 5000;
    static constexpr std::array<int, 3> LUCKY_CHANCES = {5, 4, 3};
    // Strip index of the scatter on each reel; the first-scatter rule stops within one of it.
    static constexpr std::array<int, REEL_COUNT> SCATTER_STOP = {2, 4, 4};
    static constexpr bool IsWildStop(int stop) { return stop >= WILD_STOP_FIRST && stop <= WILD_STOP_LAST; }

    // The machine's tables without the rest of the start-up (no store, no screen).
    void UseMachineTables() { BuildTables(); }

    // Where the outcome step takes its draws from; null = the game's generator.
    class DrawSource {
    public:
        virtual ~DrawSource() = default;
        virtual int Draw(int a, int b) = 0;  // a <= result < b
    };
    DrawSource* _drawSource = nullptr;
    // A lucky threshold held fixed (NORMAL_THRESHOLD or LUCKY_THRESHOLD); below 0 the
    // lucky-streak rule decides, as in the game.
    int _forcedThreshold = -1;
    // Set by DrawOutcome: the first outcome's win was above the cap and the spin was drawn again.
    bool _winCapRedrawn = false;
    // What EvaluateOutcome gives for every stop triple, worked out once through it for one bet
    // and line count (the math tool's table). When set, EvaluateOutcome looks _win and _scatter
    // up there and leaves _reelItem and the per-line results alone. The game itself never
    // sets it, so a played spin evaluates as above.
    struct EvaluatedStops {
        int win = 0;      // doubled as EvaluateOutcome doubles it
        int scatter = 0;
    };
    static constexpr int STOP_TRIPLES = REEL_LENGTH * REEL_LENGTH * REEL_LENGTH;
    using EvaluatedStopTable = std::array<std::array<EvaluatedStops, STOP_TRIPLES>, 2>;  // [free game][triple]
    const EvaluatedStopTable* _evaluatedStops = nullptr;
    // The index of the stops in _reelIndex: (stop 0 · 22 + stop 1) · 22 + stop 2.
    int StopTriple() const { return (_reelIndex[0] * REEL_LENGTH + _reelIndex[1]) * REEL_LENGTH + _reelIndex[2]; }

    // Evaluates the stops in _reelIndex (GetItems, GetWin, GetScatter) and doubles the win
    // in a free game or when three scatters show.
    void EvaluateOutcome();
    // The win cap's test on the (doubled) _win: above five times the total bet.
    bool OverWinCap() const { return int64_t(_win) > 5 * TotalBet(); }

private:
    template <class Draws>
    int LuckyThreshold(Draws& draw);
    // ---- end of outcome internals ---------------------------------------------------

private:
    popups::Popup OpenFreeGamesPopup();
    void ShowFreeGamesStart(const std::string& text);

protected:
    // ---- start-up steps (GameState.cpp) ---------------------------------------------
    void LoadState();            // steps 1–4
    void BuildTables();          // step 5
    void RestoreReelPositions(); // step 6
    void ResetSpinResults();     // step 7
    void CountStart();           // step 10
    // Steps that belong to the screen and the services; each is one place in the start-up.
    void FindViewContainers();   // step 8
    void InitGameView();         // step 9
    void FetchCrossPromotion();  // step 10, from the seventh start on
    void SignInGamesService();   // step 11
    void ScheduleReminders();    // step 12
    void InitVideoAds();         // step 13
    void ResumeFreeGames();      // step 14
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

    // Shared, not unique: destroying a Game then needs no sound code, so the math tool,
    // which plays none, links none (see GameRules.cpp).
    std::shared_ptr<engine::AudioPlayer> _effectsPlayer, _reelPlayer;
    engine::Random& _random;
    // The holiday greetings' hours come from a stream of their own, split from the game's
    // generator at creation: how often reminders are scheduled (every background, every
    // tenth spin) never changes what the reels show for a seed.
    engine::Random _reminderRandom;
    // The host's clock within the dates the game can store (see DateRangeClock).
    platform::DateRangeClock _clock;
    engine::FrameLoop* _loop;
};
