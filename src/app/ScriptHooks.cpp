/*
 * Binds each command of a play script to the game host or the app loop through small lambdas that
 * fill a Script::Hooks.
 */
#include "app/ScriptHooks.h"

#include <cstdio>

#include "app/AppLoop.h"
#include "engine/Input.h"
#include "game/GameHost.h"

// The list is positional and must keep the field order of Script::Hooks: screenshot and dump, or
// key and pad, would swap without a compile error. host and loop are held by reference and must
// outlive the hooks.
Script::Hooks MakeScriptHooks(GameHost& host, AppLoop& loop) {
    return Script::Hooks{
        [&host](const std::string& name) { return engine::Input::TapButton(*host.root(), name); },
        [&loop](const std::string& file) { return loop.Screenshot(file); },
        [&loop](const std::string& file) { return loop.DumpScene(file); },
        [](const std::string& message) { std::fprintf(stderr, "vortalux: %s\n", message.c_str()); },
        [&loop] { loop.ToBackground(); },
        [&loop] { loop.ToForeground(); },
        [&loop](const std::string& key) { return loop.PressKey(key); },
        [&loop](const std::string& button) { return loop.PressPad(button); },
        // A back on the bare machine ends the run before any further line.
        [&loop] { return loop.QuitAsked(); },
    };
}
