#include "game/SaveNotice.h"

#include "engine/Sequence.h"
#include "game/GameHost.h"
#include "game/Style.h"
#include "game/widgets/UI.h"
#include "platform/store/SettingsStore.h"

bool SaveNotice::ProgressIsSaved() const {
    if (_memoryOnly) return false;
    auto* cached = dynamic_cast<platform::CachedSettingsStore*>(&_store);
    return !cached || (cached->IsWritable() && !cached->IsFailing());
}

void SaveNotice::AfterCommit() {
    if (_shown || ProgressIsSaved()) return;
    _shown = true;
    auto* layer = _host.serviceLayer();
    if (!layer) return;
    const ScreenMetrics& m = _host.metrics();
    auto label = UI::CreateLabel(NAME, style::BOLD_FONT, TEXT, 28, style::WHITE, {m.SAFE_SIZE.x, 60});
    label->label->outline = engine::Outline{style::TEXT_OUTLINE};
    UI::Attach(label, layer, {m.SAFE_POSITION.x, m.SAFE_POSITION.y + m.SAFE_SIZE.y * 0.5f - 140});
    _host.game().Run(UI::RemoveAfter(engine::ElementRef(label), SHOWN_SECONDS), label.get());
}
