#include "app/ScriptHooks.h"

#include <cstdio>

#include "app/AppLoop.h"
#include "engine/Input.h"
#include "game/GameHost.h"

Script::Hooks MakeScriptHooks(GameHost& host, AppLoop& loop) {
    return Script::Hooks{
        [&host](const std::string& name) { return engine::Input::Tap(*host.root(), name); },
        [&loop](const std::string& file) { return loop.Screenshot(file); },
        [&loop](const std::string& file) { return loop.DumpScene(file); },
        [](const std::string& message) { std::fprintf(stderr, "vortalux: %s\n", message.c_str()); },
        [&loop] { loop.ToBackground(); },
        [&loop] { loop.ToForeground(); },
    };
}
