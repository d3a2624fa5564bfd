/*
 * Puts up two passing labels on the host's service layer: one when saving stops working, one for
 * what the start found wrong with the saved game. Both are placed through the game's layout, so
 * they follow a change of screen, and each is handed to a timed removal. AfterCommit is cheap to
 * call every frame, as _shown ends it early; AfterStart keeps no such flag and shows its label at
 * each call.
 */
#include "game/SaveNotice.h"

#include "engine/Sequence.h"
#include "game/Game.h"
#include "game/GameHost.h"
#include "game/Utilities.h"
#include "game/Style.h"
#include "game/widgets/UI.h"
#include "platform/store/SettingsStore.h"

bool SaveNotice::ProgressIsSaved() const {
    if (_memoryOnly) return false;
    // Only a cached store can report trouble; any other kind of store counts as saving.
    auto* cached = dynamic_cast<platform::CachedSettingsStore*>(&_store);
    return !cached || (cached->IsWritable() && !cached->IsFailing());
}

void SaveNotice::AfterCommit() {
    if (_shown || ProgressIsSaved()) return;
    // From here on every later call returns at the test above, even if saving recovers and fails
    // again.
    _shown = true;
    auto* layer = _host.serviceLayer();
    if (!layer) return;
    auto label = UI::CreateLabel(NAME, style::BOLD_FONT, TEXT, 28, style::WHITE, {0, 60});
    label->label->outline = engine::Outline{style::TEXT_OUTLINE};
    _host.game().layout().Place(UI::Attach(label, layer, {0, 0}), _host.game().metrics(),
                                [](engine::Element& e, const ScreenMetrics& m) {
                                    e.label->size.x = m.SAFE_SIZE.x;
                                    // Measured from the safe area's centre: at position 0 and
                                    // height 1136 the label stands at 568 - 140 = 428.
                                    e.position = {m.SAFE_POSITION.x, m.SAFE_POSITION.y + m.SAFE_SIZE.y * 0.5f - 140};
                                });
    _host.game().Run(UI::RemoveAfter(engine::ElementRef(label), SHOWN_SECONDS), label.get());
}

std::string SaveNotice::DamageText(const platform::SettingsStore::Damage& damage, bool creditRead, int64_t credit,
                                   bool spinLost) {
    std::string text;
    if (damage.found) {
        text = "THE SAVED GAME WAS DAMAGED\n";
        text += creditRead ? "CREDITS " + Utilities::GroupDigits(credit) + " KEPT" : std::string("ITS CREDITS COULD NOT BE READ");
        // The total is the sum of both counts: 7 kept and 2 lost read "7 OF 9 ENTRIES READ".
        text += " \u00b7 " + std::to_string(damage.kept) + " OF " + std::to_string(damage.kept + damage.lost) + " ENTRIES READ";
    }
    if (spinLost) {
        // The line break is needed only when the damage text stands above; a lost spin can also be
        // told alone.
        if (!text.empty()) text += "\n";
        text += "A SPIN UNDER WAY WAS LOST \u00b7 ITS STAKE STAYS PAID";
    }
    return text;
}

void SaveNotice::AfterStart() {
    const Game::StartFindings& found = _host.game().startFindings();
    const std::string text = DamageText(_store.FoundDamage(), found.creditRead, _host.game().machine().credit(), found.unfinishedSpinLost);
    auto* layer = _host.serviceLayer();
    if (text.empty() || !layer) return;
    auto label = UI::CreateLabel(DAMAGE_NAME, style::BOLD_FONT, text, 24, style::WHITE, {0, 120});
    label->label->outline = engine::Outline{style::TEXT_OUTLINE};
    _host.game().layout().Place(UI::Attach(label, layer, {0, 0}), _host.game().metrics(),
                                [](engine::Element& e, const ScreenMetrics& m) {
                                    e.label->size.x = m.SAFE_SIZE.x - 20;
                                    // At height 1136 this gives 348, 80 units below the other
                                    // notice, which may be up at the same time.
                                    e.position = {m.SAFE_POSITION.x, m.SAFE_POSITION.y + m.SAFE_SIZE.y * 0.5f - 220};
                                });
    _host.game().Run(UI::RemoveAfter(engine::ElementRef(label), DAMAGE_SHOWN_SECONDS), label.get());
}
