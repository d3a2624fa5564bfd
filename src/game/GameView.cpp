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
#include "game/Logger.h"
#include "game/widgets/Number.h"
#include "game/widgets/Reel.h"
#include "game/widgets/UI.h"

using engine::Anchor;
using engine::Color;
using engine::Vec2;

void Game::Awake(const ScreenInfo& screen) {
    const ScreenMetrics m = ScreenMetrics::Compute(screen);
    SAFE_SIZE = m.SAFE_SIZE;
    SAFE_POSITION = m.SAFE_POSITION;
    WIN_SIZE = m.WIN_SIZE;
    BANNER_HEIGHT = m.BANNER_HEIGHT;
    // 60 frames per second and the 0.005 s fixed step are the frame loop's own settings.
    _screenHeightPixels = screen.height;
    StartAdService();
    _effectsPlayer = std::make_unique<engine::AudioPlayer>();
    _reelPlayer = std::make_unique<engine::AudioPlayer>();
    audioSource = _effectsPlayer.get();
    reelSource = _reelPlayer.get();
    buttonSound = engine::AudioClip::Load("Sounds/button");
    stopSound = engine::AudioClip::Load("Sounds/stop");
    winSound = engine::AudioClip::Load("Sounds/win");
    freegamesSound = engine::AudioClip::Load("Sounds/freegames");
    creditSound = engine::AudioClip::Load("Sounds/credit");
    for (int i = 0; i < 4; ++i) reelSound[size_t(i)] = engine::AudioClip::Load("Sounds/reel_" + std::to_string(i));
    reelSource->volume = 0.5f;
    reelSource->loop = true;
    reelSource->clip = reelSound[0];
    RegisterNotificationChannel();
}

void Game::PlaySound(const engine::AudioClipPtr& clip, float delay) {
    if (!isSound || !audioSource) return;
    if (delay > 0) {
        audioSource->clip = clip;
        audioSource->PlayDelayed(delay);
    } else {
        audioSource->PlayOneShot(clip);
    }
}

void Game::FindViewContainers() {
    auto* scene = engine::Scene::Current();
    if (!scene) {
        Logger::Log("no scene: the game runs without a screen", "start-up");
        return;
    }
    auto find = [&](const char* name) -> engine::ElementRef {
        if (auto* e = scene->root()->Find(name)) return e->Self();
        Logger::Log(std::string("view container \"") + name + "\" is missing", "start-up");
        return {};
    };
    gameView = find(names::GAME_VIEW);
    freeView = find(names::FREE_VIEW);
    coverView = find(names::COVER_VIEW);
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
};

constexpr CounterBox kCounterBoxes[] = {
    {"Bet", {265, -290}, 70, "Bet Shadow", "88", 40, "Bet Number", "Bet Label", "BET/LINE"},
    {"Line", {165, -290}, 70, "Line Shadow", "88", 40, "Line Number", "Line Label", "LINE"},
    {"Winnings", {35, -290}, 170, "Win Shadow", "888,888", 130, "Win Number", "Win Label", "WINNER PAID"},
    {"Credits", {-180, -290}, 240, "CreditShadow", "888,888,888", 200, names::CREDIT_NUMBER, "CreditLabel", "CREDITS"},
};

Color Rgb255(float r, float g, float b, float a = 1) { return {r / 255, g / 255, b / 255, a}; }

}  // namespace

void Game::InitGameView() {
    engine::Element* view = gameView.Get();
    if (!view) return;

    // 1–2. background and machine
    auto* bg = UI::Attach(UI::CreateImage("BG", "Images/bg", WIN_SIZE, true), view, {0, 0});
    auto* machine = UI::Attach(UI::CreateImage("Machine", "Images/machine", {0, 0}), bg, SAFE_POSITION);

    // 3. machine lamps: frame animation over the whole machine
    auto lampsElement = engine::Element::Create("");
    auto* lamps = lampsElement->AddComponent<SpriteAnimation>();
    UI::Attach(lampsElement, bg, SAFE_POSITION + Vec2{0, 103});
    lamps->SetSprites("Images/machine_", 2);
    lamps->Play(2, false);

    // 4. settings button, 50 units in from the safe area's top-right corner
    UI::Attach(UI::CreateButton(names::SETTING_BUTTON, "Images/bt_setting", {0, 0}, [this] { ShowSetting(); }), bg,
               SAFE_POSITION + SAFE_SIZE / 2.0f - Vec2{50, 50});

    // 5–6. reels in masked panels, covers over them
    auto* reels = UI::Attach(engine::Element::Create(""), machine, {0, -120});
    _reels.clear();
    for (int i = 0; i < Machine::REEL_COUNT; ++i) {
        const float x = -197.0f + 197.0f * float(i);
        auto panelPtr = UI::CreateImage("Panel " + std::to_string(i), "Images/reel", {170, 260}, true);
        panelPtr->mask = engine::Mask{{170, 260}};
        auto* panel = UI::Attach(panelPtr, reels, {x, 0});
        auto reelElement = UI::CreateImage("Reel_" + std::to_string(i), "", {200, 200});
        reelElement->image->enabled = false;  // a rectangle without a picture: holds the cells only
        reelElement->image->raycastTarget = false;
        auto* reelHost = UI::Attach(reelElement, panel, {0, 0});
        auto* reel = reelHost->AddComponent<Reel>();
        reel->InitReel(i, Machine::REEL[size_t(i)], _machine.reelIndex()[size_t(i)], this);
        reel->SetCallback([this](int gap, int tag) { OnReelBroken(gap, tag); },
                          [this](int tag) { OnReelStopped(tag); });
        _reels.push_back(reel);
        UI::Attach(UI::CreateImage("ReelCover_" + std::to_string(i), "Images/reel_cover", {0, 0},
                                   Color{1, 1, 1, 0.75f}),
                   reels, {x, 0});
    }

    // 7. twelve win lamps: index = 3 × column + row
    _lights.clear();
    for (int i = 0; i < 12; ++i) {
        const int c = i / 3, r = i % 3;
        const float x = float(2 * c - 3) * ((c == 0 || c == 3) ? 100.0f : 98.5f);
        const float y = 100.0f * float(r) - 100.0f;
        UI::Attach(UI::CreateImage("Light Off " + std::to_string(i), "Images/light_off", {0, 0},
                                   Color{1, 1, 1, 0.25f}),
                   reels, {x, y});
        auto* lit = UI::Attach(
            UI::CreateImage("Light_" + std::to_string(c) + std::to_string(r), "Images/light_on", {0, 0}), reels,
            {x, y});
        lit->image->enabled = false;
        _lights.push_back(&*lit->image);
    }

    // 8. payline overlays, each drawn across the reel area at its own rows
    _paylines.clear();
    _paylineElements.clear();
    for (size_t k = 1; k <= Machine::PAYLINE.size(); ++k) {
        char file[32];
        std::snprintf(file, sizeof file, "Images/line%02zu", k);
        auto* line = UI::Attach(UI::CreateImage("Line " + std::to_string(k), file, {0, 0}, Color{1, 1, 1, 0.3f}),
                                reels, {0, 0});
        _paylines.push_back(&*line->image);
        _paylineElements.push_back(line->Self());
    }

    // 9. the "x" between the line and bet boxes
    auto times = UI::CreateLabel("x", NUMBER_FONT, "x", 45, Rgb255(171, 99, 203), {60, 60});
    times->label->outline = engine::Outline{Rgb255(96, 51, 139)};
    UI::Attach(times, machine, {215, -285});

    // 10. counter boxes
    for (const CounterBox& box : kCounterBoxes) {
        auto* boxElement = UI::Attach(UI::CreateImage(box.name, "Images/number_bg", {box.width, 54}, true), machine,
                                      box.position);
        UI::Attach(UI::CreateLabel(box.shadowName, NUMBER_FONT, box.shadowText, 45, Rgb255(100, 90, 90, 0.5f),
                                   {box.digitWidth, 100}, Anchor::MiddleRight),
                   boxElement, {0, 5});
        auto digits = UI::CreateLabel(box.digitsName, NUMBER_FONT, "", 45, Color{1, 0, 0, 1}, {box.digitWidth, 100},
                                      Anchor::MiddleRight);
        digits->label->outline = engine::Outline{Rgb255(150, 0, 0)};
        auto* digitsElement = UI::Attach(digits, boxElement, {0, 5});
        auto caption = UI::CreateLabel(box.captionName, COMMON_FONT, box.captionText, 25, Color{1, 0, 1, 1},
                                       {200, 100});
        caption->label->outline = engine::Outline{Color{0, 0, 0, 0.7f}};
        UI::Attach(caption, boxElement, {0, -37});

        const std::string name = box.name;
        if (name == "Bet") {
            digitsElement->label->text = std::to_string(_machine.bet());
            betNumber = &*digitsElement->label;
        } else if (name == "Line") {
            digitsElement->label->text = std::to_string(_machine.linesPlayed());
            lineNumber = &*digitsElement->label;
        } else if (name == "Winnings") {
            winNumber = digitsElement->AddComponent<Number>();
            winNumber->SetNumber(0);
        } else {
            creditNumber_main = digitsElement->AddComponent<Number>();
            creditNumber_main->SetNumber(_machine.credit());
        }
    }

    // 11. the row of five buttons
    struct ButtonSpec { const char* name; const char* picture; const char* pressed; std::function<void()> press; Vec2 position; };
    const ButtonSpec specs[5] = {
        {names::SPIN_BUTTON, "Images/bt_spin", "Images/bt_spin_on", [this] { StartSpin(); }, {240, -400}},
        {names::BET_BUTTON, "Images/bt_bet", "Images/bt_bet_on", [this] { OnBetOne(); }, {110, -400}},
        {names::PAYLINE_BUTTON, "Images/bt_payline", "Images/bt_payline_on", [this] { OnPayline(); }, {-10, -400}},
        {names::LEADERBOARD_BUTTON, "Images/bt_leader", "Images/bt_leader_on", [this] { OnLeaderBoard(); }, {-135, -400}},
        {names::FREE_CREDIT_BUTTON, "Images/bt_free", "Images/bt_free_on", [this] { OnFreeCredit(); }, {-250, -400}},
    };
    for (size_t i = 0; i < 5; ++i) {
        auto b = UI::CreateButton(specs[i].name, specs[i].picture, {0, 0}, Color::White(), specs[i].press,
                                  specs[i].pressed);
        buttons[i] = b;
        UI::Attach(b, machine, specs[i].position);
    }

    // 12. the glow on the free-credit button
    if (auto* freeButton = buttons[4].Get()) {
        freeCreditBlink = freeButton->AddComponent<Blink>();
        freeCreditBlink->StartBlink("Images/bt_free_fire");
    }

    // Over the main screen, changing nothing of it: the pay table's tap area and autoplay.
    AddPaytableArea();
    AddAutoplay();
}

void Game::OnFreeCredit() {
    PlaySound(buttonSound, 0);
    ShowFreeCredits();
    if (creditNumber_free) creditNumber_free->SetNumber(_machine.credit());
    isGetReward = false;
}

void Game::OnBetOne() {
    if (isSpinning) return;
    PlaySound(buttonSound, 0);
    _machine.NextBet();
    SecurityPlayerPrefs::SetInt(keys::BET, _machine.bet());
    if (betNumber) betNumber->text = std::to_string(_machine.bet());
}

void Game::OnPayline() {
    if (isSpinning) return;
    PlaySound(buttonSound, 0);
    _machine.NextLinesPlayed();
    SecurityPlayerPrefs::SetInt(keys::LINES_PLAYED, _machine.linesPlayed());
    if (lineNumber) lineNumber->text = std::to_string(_machine.linesPlayed());
    Run(HighlightPayline(_machine.linesPlayed()));
}
