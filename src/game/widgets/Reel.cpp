/*
 * Spins a ring of cells downwards by moving each one and passing the lowest back to the top, so
 * items stays ordered from the bottom and its third entry is the centre. SpinReel and StopReel
 * start delayed sequences that only set the speed or the stop; Update does the moving and, once
 * the wanted cell is third, hands over to Land. With reduced motion BreakReel lands the reel
 * itself.
 */
#include "game/widgets/Reel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/widgets/Item.h"
#include "game/widgets/UI.h"

void Reel::InitReel(int i, const std::vector<int>& reel, int shift, Game* game) {
    _index = i;
    items.clear();
    _game = game;
    const int n = int(reel.size());
    for (int c = 0; c < n; ++c) {
        // The entry shift falls on c = 2, the centre row: with 20 entries and shift 0, the lowest
        // cell gets entry 18. Adding n keeps the remainder from going negative.
        const int e = (shift - 2 + c + n) % n;
        auto cell = UI::CreateImage(element()->name() + "_" + std::to_string(e),
                                    "Images/item_" + std::to_string(reel[size_t(e)]), {0, 0});
        Item* item = cell->AddComponent<Item>();
        item->SetItem(e, reel[size_t(e)]);
        UI::Attach(cell, element(), {0, float(c - 2) * ITEM_HEIGHT});
        items.push_back(item);
    }
}

void Reel::SetCallback(BrokenCallback reelBroken, StoppedCallback reelStopped) {
    _reelBroken = std::move(reelBroken);
    _reelStopped = std::move(reelStopped);
}

int Reel::CentreIndex() const { return items.size() > 2 ? items[2]->GetIndex() : 0; }

void Reel::SpinReel(float delay) {
    // Cleared here and not in StartReel, so that a stop set while the start still waits is kept.
    stop_at = -1;
    _landed = false;
    if (auto* s = engine::Scheduler::Current()) s->Start(StartReel(delay), element()->Self());
}

engine::Sequence Reel::StartReel(float delay) {
    co_await engine::Wait(delay);
    if (_landed) co_return;  // with reduced motion a reel may land before its start was due
    StopEffect(0);
    isSpinning = true;
    speed = START_SPEED;
}

void Reel::StopReel(float delay, int index, std::function<bool()> mayStop) {
    if (auto* s = engine::Scheduler::Current())
        s->Start(BreakReel(delay, index, std::move(mayStop)), element()->Self());
}

engine::Sequence Reel::BreakReel(float delay, int index, std::function<bool()> mayStop) {
    co_await engine::Wait(delay);
    if (mayStop) co_await engine::WaitUntil(mayStop);  // spinning on at full speed meanwhile
    stop_at = index;
    const int n = int(items.size());
    // The gap is the number of cells still to pass, counted before the ring is turned: 20 cells,
    // centre 17 and index 3 give 6.
    if (_reelBroken) _reelBroken((index - CentreIndex() + n) % n, _index);
    if (reducedMotion) {
        for (Item* item : items) item->StopEffect();  // a glow of the last spin ends as its start would end it
        ShowAt(index);
        Land();
    }
}

void Reel::ShowAt(int index) {
    // Turns only the list, leaving the positions to Land. The count bounds the search, so an index
    // not in the ring ends with the order unchanged.
    for (size_t turns = 0; turns < items.size() && CentreIndex() != index; ++turns)
        std::rotate(items.begin(), items.begin() + 1, items.end());
}

void Reel::RunEffect(int adjust, int times) {
    if (isSpinning) return;
    items[size_t(adjust + 2)]->steady = reducedMotion;
    items[size_t(adjust + 2)]->RunEffect(times);
}

void Reel::StopEffect(int adjust) { items[size_t(adjust + 2)]->StopEffect(); }

void Reel::Land() {
    for (size_t k = 0; k < items.size(); ++k) {
        auto* e = items[k]->element();
        e->position.y = (float(k) - 2.0f) * ITEM_HEIGHT;
    }
    // The state is settled before the callback, because RunEffect does nothing on a reel that
    // still counts as spinning.
    isSpinning = false;
    stop_at = -1;
    _landed = true;
    if (_reelStopped) _reelStopped(_index);
}

void Reel::Update(float dt) {
    if (!isSpinning || items.empty()) return;
    const int n = int(items.size());
    // Without a stop the distance is a full turn, which never reads as arrived.
    const int d = stop_at < 0 ? n : (stop_at - CentreIndex() + n) % n;
    if (d == 0) {
        Land();
        return;
    }

    const float target = (d == 1 || d == 2) ? LANDING_SPEED : FULL_SPEED;
    const float limit = dt * APPROACH_RATE;
    if (std::fabs(target - speed) <= limit) {
        speed = target;
    } else {
        speed += target > speed ? limit : -limit;
    }

    const float s = dt * speed;
    for (size_t k = 0; k < items.size(); ++k) {
        auto& pos = items[k]->element()->position;
        // Each cell may go at most one row below its resting place. With one recycling per update,
        // even a long frame passes a single cell and cannot skip the stop. The negative starting
        // speed first lifts the cells, moving them away from this goal.
        const float goal = (float(k) - 3.0f) * ITEM_HEIGHT;
        const float remaining = std::fabs(goal - pos.y);
        if (pos.y == goal || (s >= 0 && remaining <= s)) {
            pos.y = goal;
        } else {
            pos.y += goal < pos.y ? -s : s;
        }
    }

    Item* first = items.front();
    if (first->element()->position.y <= RECYCLE_LINE) {
        const float lastY = items.back()->element()->position.y;
        std::rotate(items.begin(), items.begin() + 1, items.end());
        first->element()->position.y = lastY + ITEM_HEIGHT;
    }
}
