#pragma once
#include "app/Script.h"

class AppLoop;
class GameHost;

// What a play script's commands do in a run: taps on the game's buttons, pictures and dumps
// of the frame, the app's trips to the background, and bad lines reported on stderr.
Script::Hooks MakeScriptHooks(GameHost& host, AppLoop& loop);
