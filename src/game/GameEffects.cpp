// Win presentation: lamps, coins and the payline walk.
#include "engine/FrameLoop.h"
#include "game/widgets/Coin.h"
#include "game/Game.h"
#include "game/Logger.h"
#include "game/widgets/Reel.h"
#include "game/save/SecurityPlayerPrefs.h"

namespace {
constexpr engine::Color kBright{1, 1, 1, 1};
constexpr engine::Color kDim{1, 1, 1, 0.3f};

// Moves an element to the end of its parent's drawing order, over its siblings.
void BringToFront(engine::Element* e) {
    if (e && e->parent()) e->SetSiblingIndex(e->parent()->children().size());
}
}  // namespace

// Plays one step of a 42-step lamp pattern, waits 0.15 s and starts itself with the next stage, so
// a full cycle lasts 6.3 s. The lamps are switched off before the flag is tested, which leaves
// them dark when the effect ends.
engine::Sequence Game::ShowLightEffect(int stage) {
    for (auto* lamp : _screen._lights) lamp->enabled = false;
    if (!isRunningEffect) co_return;
    const int p = stage % 42;
    // Lamps are stored column by column, three to a column: column 2, row 1 is index 7. Four
    // columns are addressed, so a list that isn't empty must hold at least 12 lamps.
    auto light = [this](int column, int row) { _screen._lights[size_t(3 * column + row)]->enabled = true; };
    if (!_screen._lights.empty()) {
        if (p < 12) {
            const int s = stage % 3;
            for (int c = 0; c < 4; ++c) light(c, 2 - s);
        } else if (p < 24) {
            if (stage % 2 == 0)
                for (auto* lamp : _screen._lights) lamp->enabled = true;
        } else {
            const int k = stage % 6;
            // The height rises and falls over six steps: k = 0…5 gives 0, 1, 2, 3, 2, 1 lit rows.
            const int h = std::min(k, 6 - k);
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < h; ++r) light(c, r);
        }
    }
    co_await engine::Wait(0.15);
    Run(ShowLightEffect(stage + 1));
}

// Drops one coin per call and chains to the next after 0.05 s, so a total of 20 takes about a
// second. The view is held by reference and looked up at each step, since it may be gone after a
// wait.
engine::Sequence Game::ShowCoins(engine::ElementRef view, int total, int stage) {
    if (!isRunningEffect || stage >= total) co_return;
    if (_reducedMotion) {
        // No shower, but its draws at its pace: what the reels show next stays as it would be.
        if (view) Coin::DrawUnseen(_machine.random(), _metrics.WIN_SIZE.x);
    } else if (auto* v = view.Get()) {
        auto coin = engine::Element::Create("Coin");
        coin->AddComponent<Coin>(_machine.random())->Drop(v, _metrics.WIN_SIZE.y / 2, _metrics.WIN_SIZE.x);
    }
    co_await engine::Wait(0.05);
    Run(ShowCoins(view, total, stage + 1));
}

engine::Sequence Game::HighlightPayline(int lines) {
    const int count = std::min(lines, int(_screen._paylines.size()));
    for (size_t i = 0; i < _screen._paylines.size(); ++i) {
        if (int(i) < count) {
            _screen._paylines[i]->color = kBright;
            BringToFront(_screen._paylineElements[i].Get());
        } else {
            _screen._paylines[i]->color = kDim;
        }
    }
    co_await engine::Wait(1.0);
    for (int i = 0; i < count; ++i) _screen._paylines[size_t(i)]->color = kDim;
}

// Shows one line for half a second, then passes on to the next, wrapping at the number of lines
// played. Lines that don't win are passed over without a wait.
engine::Sequence Game::RunPaylineEffect(int line, int passedWithoutWin) {
    if (!isRunningEffect) co_return;
    const int lines = _machine.linesPlayed();
    // Clearing the flag here still lets this line be shown; the call that follows it finds the
    // flag down and returns. The lamps and coins stop by the same flag.
    if (!isSpinning && line == lines - 1) isRunningEffect = false;  // the last pass
    const Machine::Line marks = _machine.winPosition()[size_t(line)];
    const bool wins = marks[0] > 0 || marks[1] > 0 || marks[2] > 0;
    if (!wins) {
        // A whole pass without a winning cell would walk from line to line forever
        // within one frame: end the presentation instead.
        if (passedWithoutWin + 1 >= lines) {
            isRunningEffect = false;
            co_return;
        }
        Run(RunPaylineEffect((line + 1) % lines, passedWithoutWin + 1));
        co_return;
    }
    engine::Image* image = size_t(line) < _screen._paylines.size() ? _screen._paylines[size_t(line)] : nullptr;
    if (image) {
        image->color = kBright;
        BringToFront(_screen._paylineElements[size_t(line)].Get());
    }
    for (size_t r = 0; r < _screen._reels.size(); ++r)
        if (marks[r] > 0) _screen._reels[r]->RunEffect(Machine::PAYLINE[size_t(line)][r] - 1, 1);
    co_await engine::Wait(0.5);
    if (image) image->color = kDim;
    Run(RunPaylineEffect((line + 1) % _machine.linesPlayed(), 0));
}
