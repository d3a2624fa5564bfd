// Creation-time set-up and the main screen of the game controller.
#include <string>

#include "engine/Audio.h"
#include "engine/FrameLoop.h"
#include "game/widgets/Blink.h"
#include "game/widgets/SpriteAnimation.h"
#include "game/Game.h"
#include "game/ElementNames.h"
#include "game/save/StoredKeys.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/Diagnostics.h"
#include "game/widgets/Number.h"
#include "game/widgets/Reel.h"
#include "game/widgets/UI.h"

using engine::Anchor;
using engine::Color;
using engine::Vec2;

void Game::Awake(const ScreenInfo& screen) {
    _metrics = ScreenMetrics::Compute(screen);
    _bannerEstimate = _metrics.BANNER_HEIGHT;
    // 60 frames per second and the 0.005 s fixed step are the frame loop's own settings.
    _screenHeightPixels = screen.height;
    StartAdService();
    _sounds.Load();
    RegisterNotificationChannel();
}

void Game::SetScreen(const ScreenInfo& screen) {
    _metrics = ScreenMetrics::Compute(screen);
    _bannerEstimate = _metrics.BANNER_HEIGHT;
    _screenHeightPixels = screen.height;
    if (_bannerHeightPixels > 0) FollowBanner(_bannerHeightPixels);
    _layout.Apply(_metrics);
}

void Game::PlaceOnBoard(engine::Element& e, const ScreenMetrics& m, Vec2 offset) {
    e.position = m.BOARD_POSITION + offset * m.BOARD_SCALE;
    e.scale = Vec2{m.BOARD_SCALE, m.BOARD_SCALE};
}

void Game::PlaySound(const engine::AudioClipPtr& clip, float delay) {
    if (!isSound || !_sounds.audioSource) return;
    if (delay > 0) {
        _sounds.audioSource->clip = clip;
        _sounds.audioSource->PlayDelayed(delay);
    } else {
        _sounds.audioSource->PlayOneShot(clip);
    }
}

void Game::FindViewContainers() {
    auto* scene = engine::Scene::Current();
    if (!scene) {
        Diagnostics::Warn("no scene: the game runs without a screen", "start-up");
        return;
    }
    auto find = [&](const char* name) -> engine::ElementRef {
        if (auto* e = scene->root()->Find(name)) return e->Self();
        Diagnostics::Warn(std::string("view container \"") + name + "\" is missing", "start-up");
        return {};
    };
    _views.gameView = find(names::GAME_VIEW);
    _views.freeView = find(names::FREE_VIEW);
    _views.coverView = find(names::COVER_VIEW);
}

namespace {

struct CounterBox {
    const char* name;
    Vec2 position;
    float width;
    const char* shadowName;
    const char* shadowText;
    float digitWidth;
    const char* digitsName;
    const char* captionName;
    const char* captionText;
    float captionShift = 0;  // the caption's centre left or right of the box's, to stay inside the frame
};

constexpr CounterBox kBetBox{"Bet", {265, -290}, 70, "Bet Shadow", "88", 40, "Bet Number", "Bet Label", "BET/LINE",
                           -17};
constexpr CounterBox kLineBox{"Line", {165, -290}, 70, "Line Shadow", "88", 40, "Line Number", "Line Label", "LINE"};
constexpr CounterBox kWinBox{"Winnings", {35, -290}, 170, "Win Shadow", "888,888", 130, "Win Number", "Win Label",
                             "WINNER PAID"};
constexpr CounterBox kCreditBox{"Credits", {-180, -290}, 240, "CreditShadow", "888,888,888", 200,
                                names::CREDIT_NUMBER, "CreditLabel", "CREDITS"};

// Only the colour channels run from 0 to 255; alpha is passed through as 0 to 1, so 0.5 means half
// transparent.
Color Rgb255(float r, float g, float b, float a = 1) { return {r / 255, g / 255, b / 255, a}; }

// The background over the whole screen.
engine::Element* AddBackground(engine::Element& view, ScreenLayout& layout, const ScreenMetrics& m) {
    auto* bg = UI::Attach(UI::CreateImage("BG", "Images/bg", m.WIN_SIZE, true), &view, {0, 0});
    return layout.Place(bg, m, [](engine::Element& e, const ScreenMetrics& now) { e.image->size = now.WIN_SIZE; });
}

// The machine where the board stands, and its lamps, a frame animation drawn over it.
engine::Element* AddMachine(engine::Element& bg, ScreenLayout& layout, const ScreenMetrics& m) {
    auto* machine = UI::Attach(UI::CreateImage("Machine", "Images/machine", {0, 0}), &bg, {0, 0});
    layout.Place(machine, m, [](engine::Element& e, const ScreenMetrics& now) { Game::PlaceOnBoard(e, now, {0, 0}); });
    auto lampsElement = engine::Element::Create("");
    auto* lamps = lampsElement->AddComponent<SpriteAnimation>();
    layout.Place(UI::Attach(lampsElement, &bg, {0, 0}), m,
                 [](engine::Element& e, const ScreenMetrics& now) { Game::PlaceOnBoard(e, now, {0, 103}); });
    lamps->SetSprites("Images/machine_", 2);
    lamps->Play(2, false);
    return machine;
}

// The settings button, 50 units in from the safe area's top-right corner.
void AddSettingButton(engine::Element& bg, ScreenLayout& layout, const ScreenMetrics& m, std::function<void()> press) {
    auto* button = UI::Attach(UI::CreateButton(names::SETTING_BUTTON, "Images/bt_setting", {0, 0}, std::move(press)), &bg,
                              {0, 0});
    layout.Place(button, m, [](engine::Element& e, const ScreenMetrics& now) {
        e.position = now.SAFE_POSITION + now.SAFE_SIZE / 2.0f - Vec2{50, 50};
    });
    button->button->caption = "SETTINGS";
}

// The twelve win lamps beside and between the reels, dark under lit ones that start switched
// off; the lit ones in order 3 × column + row (row 0 at the bottom).
std::vector<engine::Image*> AddWinLamps(engine::Element& reelArea) {
    std::vector<engine::Image*> lit;
    for (int i = 0; i < 12; ++i) {
        const int c = i / 3, r = i % 3;
        const float x = float(2 * c - 3) * ((c == 0 || c == 3) ? 100.0f : 98.5f);
        const float y = 100.0f * float(r) - 100.0f;
        UI::Attach(UI::CreateImage("Light Off " + std::to_string(i), "Images/light_off", {0, 0},
                                   Color{1, 1, 1, 0.25f}),
                   &reelArea, {x, y});
        auto* lamp = UI::Attach(
            UI::CreateImage("Light_" + std::to_string(c) + std::to_string(r), "Images/light_on", {0, 0}), &reelArea,
            {x, y});
        lamp->image->enabled = false;
        lit.push_back(&*lamp->image);
    }
    return lit;
}

// The payline overlays, one a line of the table, each picture drawn across the reel area at
// its own rows; dim at rest.
void AddPaylines(engine::Element& reelArea, MainScreen& screen) {
    screen._paylines.clear();
    screen._paylineElements.clear();
    for (size_t k = 1; k <= Machine::PAYLINE.size(); ++k) {
        char file[32];
        std::snprintf(file, sizeof file, "Images/line%02zu", k);
        auto* line = UI::Attach(UI::CreateImage("Line " + std::to_string(k), file, {0, 0}, Color{1, 1, 1, 0.3f}),
                                &reelArea, {0, 0});
        screen._paylines.push_back(&*line->image);
        screen._paylineElements.push_back(line->Self());
    }
}

// The counters' captions: large enough to read on a small phone, small enough that the row's
// last caption, BET/LINE, ends inside the machine's frame.
constexpr int kCaptionSize = 23;

// One counter box: dimmed background digits, the digits over them, and the caption below;
// returns the digits' element.
engine::Element* AddCounterBox(engine::Element& machine, const CounterBox& box) {
    auto* boxElement =
        UI::Attach(UI::CreateImage(box.name, "Images/number_bg", {box.width, 54}, true), &machine, box.position);
    UI::Attach(UI::CreateLabel(box.shadowName, Game::NUMBER_FONT, box.shadowText, 45, Rgb255(100, 90, 90, 0.5f),
                               {box.digitWidth, 100}, Anchor::MiddleRight),
               boxElement, {0, 5});
    auto digits = UI::CreateLabel(box.digitsName, Game::NUMBER_FONT, "", 45, Color{1, 0, 0, 1}, {box.digitWidth, 100},
                                  Anchor::MiddleRight);
    digits->label->outline = engine::Outline{Rgb255(150, 0, 0)};
    auto* digitsElement = UI::Attach(digits, boxElement, {0, 5});
    auto caption = UI::CreateLabel(box.captionName, Game::COMMON_FONT, box.captionText, kCaptionSize, Color{1, 0, 1, 1},
                                   {200, 100});
    caption->label->outline = engine::Outline{Color{0, 0, 0, 0.7f}};
    UI::Attach(caption, boxElement, {box.captionShift, -37});
    return digitsElement;
}

}  // namespace

void Game::InitGameView() {
    engine::Element* view = _views.gameView.Get();
    if (!view) return;
    engine::Element* bg = AddBackground(*view, _layout, _metrics);
    engine::Element* machine = AddMachine(*bg, _layout, _metrics);
    AddSettingButton(*bg, _layout, _metrics, [this] { ShowSetting(); });
    // The reels, their lamps and paylines stand in one area of the machine, in this order.
    engine::Element* reelArea = UI::Attach(engine::Element::Create(""), machine, {0, -120});
    AddReels(*reelArea);
    _screen._lights = AddWinLamps(*reelArea);
    AddPaylines(*reelArea, _screen);
    AddCounterBoxes(*machine);
    AddControlButtons(*machine);
    // Over the main screen, changing nothing of it: the pay table's tap area and autoplay.
    AddPaytableArea();
    AddAutoplay();
}

// The three reels in masked panels, each under its cover, standing at the machine's stops.
void Game::AddReels(engine::Element& reelArea) {
    _screen._reels.clear();
    for (int i = 0; i < Machine::REEL_COUNT; ++i) {
        const float x = -197.0f + 197.0f * float(i);
        auto panelPtr = UI::CreateImage("Panel " + std::to_string(i), "Images/reel", {170, 260}, true);
        panelPtr->mask = engine::Mask{{170, 260}};
        auto* panel = UI::Attach(panelPtr, &reelArea, {x, 0});
        auto reelElement = UI::CreateImage("Reel_" + std::to_string(i), "", {200, 200});
        reelElement->image->enabled = false;  // a rectangle without a picture: holds the cells only
        reelElement->image->raycastTarget = false;
        auto* reelHost = UI::Attach(reelElement, panel, {0, 0});
        auto* reel = reelHost->AddComponent<Reel>();
        reel->InitReel(i, Machine::REEL[size_t(i)], _machine.reelIndex()[size_t(i)], this);
        reel->reducedMotion = _reducedMotion;
        reel->SetCallback([this](int gap, int tag) { OnReelBroken(gap, tag); },
                          [this](int tag) { OnReelStopped(tag); });
        _screen._reels.push_back(reel);
        UI::Attach(UI::CreateImage("ReelCover_" + std::to_string(i), "Images/reel_cover", {0, 0},
                                   Color{1, 1, 1, 0.75f}),
                   &reelArea, {x, 0});
    }
}

// The row that reads lines × bet per line, then the win and the credits.
void Game::AddCounterBoxes(engine::Element& machine) {
    auto times = UI::CreateLabel("x", NUMBER_FONT, "x", 45, Rgb255(171, 99, 203), {60, 60});
    times->label->outline = engine::Outline{Rgb255(96, 51, 139)};
    UI::Attach(times, &machine, {215, -285});

    _screen.betNumber = &*AddCounterBox(machine, kBetBox)->label;
    _screen.betNumber->text = std::to_string(_machine.bet());
    _screen.lineNumber = &*AddCounterBox(machine, kLineBox)->label;
    _screen.lineNumber->text = std::to_string(_machine.linesPlayed());
    _screen.winNumber = AddCounterBox(machine, kWinBox)->AddComponent<Number>();
    _screen.winNumber->SetNumber(0);
    _screen.creditNumber_main = AddCounterBox(machine, kCreditBox)->AddComponent<Number>();
    _screen.creditNumber_main->SetNumber(_machine.credit());
}

// The row of five buttons, and the glow on the free-credit button.
void Game::AddControlButtons(engine::Element& machine) {
    // The caption is what each picture says, for a reader of the screen.
    struct ButtonSpec {
        const char* name; const char* picture; const char* pressed; const char* caption; std::function<void()> press;
        Vec2 position;
    };
    const ButtonSpec specs[5] = {
        {names::SPIN_BUTTON, "Images/bt_spin", "Images/bt_spin_on", "SPIN", [this] { StartSpin(); }, {240, -400}},
        {names::BET_BUTTON, "Images/bt_bet", "Images/bt_bet_on", "BET", [this] { OnBetOne(); }, {110, -400}},
        {names::PAYLINE_BUTTON, "Images/bt_payline", "Images/bt_payline_on", "LINES", [this] { OnPayline(); },
         {-10, -400}},
        {names::LEADERBOARD_BUTTON, "Images/bt_leader", "Images/bt_leader_on", "LEADERBOARD",
         [this] { OnLeaderBoard(); }, {-135, -400}},
        {names::FREE_CREDIT_BUTTON, "Images/bt_free", "Images/bt_free_on", "FREE CREDITS", [this] { OnFreeCredit(); },
         {-250, -400}},
    };
    for (size_t i = 0; i < 5; ++i) {
        auto b = UI::CreateButton(specs[i].name, specs[i].picture, {0, 0}, Color::White(), specs[i].press,
                                  specs[i].pressed);
        b->button->caption = specs[i].caption;
        _screen.buttons[i] = b;
        UI::Attach(b, &machine, specs[i].position);
    }
    if (auto* freeButton = _screen.buttons[4].Get()) {
        _screen.freeCreditBlink = freeButton->AddComponent<Blink>();
        _screen.freeCreditBlink->steady = _reducedMotion;
        _screen.freeCreditBlink->StartBlink("Images/bt_free_fire");
    }
}

void Game::OnFreeCredit() {
    PlaySound(_sounds.buttonSound, 0);
    ShowFreeCredits();
    if (auto* number = FreeCreditNumber()) number->SetNumber(_machine.credit());
    isGetReward = false;
}

void Game::OnBetOne() {
    if (isSpinning) return;
    PlaySound(_sounds.buttonSound, 0);
    _machine.NextBet();
    SecurityPlayerPrefs::SetInt(keys::BET, _machine.bet());
    if (_screen.betNumber) _screen.betNumber->text = std::to_string(_machine.bet());
}

void Game::OnPayline() {
    if (isSpinning) return;
    PlaySound(_sounds.buttonSound, 0);
    _machine.NextLinesPlayed();
    SecurityPlayerPrefs::SetInt(keys::LINES_PLAYED, _machine.linesPlayed());
    if (_screen.lineNumber) _screen.lineNumber->text = std::to_string(_machine.linesPlayed());
    Run(HighlightPayline(_machine.linesPlayed()));
}
