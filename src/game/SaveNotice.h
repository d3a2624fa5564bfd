#pragma once
// Tells the player, once a run, that progress is not being saved: the saved game could not
// be opened for writing (a read-only folder, a full disk) or its commits keep failing. The
// game plays on from what it read; the store keeps trying, and says so in the log.
#include <cstdint>
#include <string>

#include "platform/store/SettingsStore.h"

class GameHost;

class SaveNotice {
public:
    static constexpr const char* NAME = "SaveNotice";
    static constexpr const char* TEXT = "PROGRESS CAN'T BE SAVED RIGHT NOW";
    static constexpr double SHOWN_SECONDS = 6.0;

    // memoryOnly: the store keeps nothing at all (no database could be opened).
    SaveNotice(GameHost& host, platform::SettingsStore& store, bool memoryOnly)
        : _host(host), _store(store), _memoryOnly(memoryOnly) {}

    // After each frame's commit: shows the notice the first time progress is not saved.
    void AfterCommit();
    // After the game's start: says, when the saved game was found damaged or a spin under way
    // was lost with its record, what the game plays on from.
    void AfterStart();
    static constexpr const char* DAMAGE_NAME = "SaveDamageNotice";
    static constexpr double DAMAGE_SHOWN_SECONDS = 12.0;
    // The notice's text for what the start found; "" when there is nothing to say.
    static std::string DamageText(const platform::SettingsStore::Damage& damage, bool creditRead, int64_t credit,
                                  bool spinLost);

private:
    bool ProgressIsSaved() const;

    GameHost& _host;
    platform::SettingsStore& _store;
    bool _memoryOnly;
    bool _shown = false;
};
