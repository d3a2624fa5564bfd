#pragma once
#include <functional>
#include <vector>

#include "engine/Element.h"
#include "engine/Sequence.h"

class Game;
class Item;

// One spinning column: a ring of symbol cells that lands a requested strip entry on
// the centre row and reports when its stop is set and when it rests.
class Reel : public engine::Component {
public:
    static constexpr float ITEM_HEIGHT = 85.0f;
    static constexpr float ITEM_TIME = 0.03f;
    static constexpr float FULL_SPEED = ITEM_HEIGHT / ITEM_TIME;         // 2833.3335 units/s
    static constexpr float APPROACH_RATE = 2 * ITEM_HEIGHT / ITEM_TIME;  // 5666.667 units/s²
    static constexpr float LANDING_SPEED = 2 * ITEM_HEIGHT;              // 170 units/s
    static constexpr float START_SPEED = -600.0f;
    static constexpr float RECYCLE_LINE = -2 * ITEM_HEIGHT;

    using BrokenCallback = std::function<void(int gap, int tag)>;
    using StoppedCallback = std::function<void(int tag)>;

    template <class Strip>
    void InitReel(int i, const Strip& reel, int shift, Game* game) {
        InitReel(i, std::vector<int>(reel.begin(), reel.end()), shift, game);
    }
    void InitReel(int i, const std::vector<int>& reel, int shift, Game* game);
    void SetCallback(BrokenCallback reelBroken, StoppedCallback reelStopped);
    void SpinReel(float delay);
    // The reel lands on index once delay has passed and then mayStop (if given) holds.
    void StopReel(float delay, int index, std::function<bool()> mayStop = nullptr);
    void RunEffect(int adjust, int times);
    void StopEffect(int adjust);
    void Update(float dt) override;

    // Strip index on the centre row.
    int CentreIndex() const;
    const std::vector<Item*>& Items() const { return items; }

    bool isSpinning = false;
    // Less motion, as the player asked: the reel lands on its stop as soon as the stop is set,
    // and its cells glow without pulsing.
    bool reducedMotion = false;
    float speed = 0.0f;
    int _index = 0;
    int stop_at = -1;
    std::vector<Item*> items;  // from the bottom upwards
    Game* _game = nullptr;
    BrokenCallback _reelBroken;
    StoppedCallback _reelStopped;

private:
    engine::Sequence StartReel(float delay);
    engine::Sequence BreakReel(float delay, int index, std::function<bool()> mayStop);
    void Land();
    // Brings strip entry index onto the centre row at once.
    void ShowAt(int index);
    bool _landed = false;  // since the last SpinReel
};
