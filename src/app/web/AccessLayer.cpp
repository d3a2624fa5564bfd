/*
 * Sends the page the current screen as JSON under a version number, and turns a press that names
 * that version into a tap.
 */
#include "app/web/AccessLayer.h"

#include <emscripten.h>

#include "app/GameSession.h"
#include "game/Game.h"

AccessLayer::AccessLayer(GameSession& session) : _session(session) {
    _session.host().game().announcer().Listen([](const std::string& line) {
        EM_ASM({ if (Module.vortaluxAccess) Module.vortaluxAccess.say(UTF8ToString($0)); }, line.c_str());
    });
}

void AccessLayer::Update() {
    AccessibleScreen screen = AccessibleScreen::Of(_session.host().game(), *_session.host().root());
    std::string json = screen.ToJson(_session.loop().WorldSize());
    // The JSON text is the test for change. _screen, _told and _version then move together, so
    // that an index means the button the page was told of.
    if (json == _told) return;
    _screen = std::move(screen);
    _told = std::move(json);
    ++_version;
    EM_ASM({ if (Module.vortaluxAccess) Module.vortaluxAccess.update(UTF8ToString($0), $1); }, _told.c_str(),
           double(_version));
}

bool AccessLayer::Press(long version, long index) {
    // A press on an older screen is refused, since its index may now belong to another button.
    if (version != _version || index < 0 || size_t(index) >= _screen.buttons.size()) return false;
    _session.loop().TapAt(_screen.buttons[size_t(index)].centre);
    return true;
}
