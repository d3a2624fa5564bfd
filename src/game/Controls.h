#pragma once
#include <string>

#include "engine/Display.h"
#include "engine/Element.h"

class Game;

// The window's keys and a game controller's buttons. Each does what a tap at its button's
// place would, so nothing is pressed under a popup, a dialog or a service's screen:
//   Space, Enter, controller A   spin (A also presses the free games' START)
//   B, controller X              bet per line
//   L, controller Y              lines played
//   P                            the pay table
//   A, controller Start          autoplay on or off (as holding the spin button)
//   Escape, phone back, controller B
//                                back: the top-most popup, dialog, pay table, ad or service
//                                screen is closed as a tap on its close button would close
//                                it; on the main screen with nothing open, the game ends
//                                (in a browser page, which cannot close its tab, nothing)
class Controls {
public:
    Controls(Game& game, engine::Element& root) : _game(game), _root(root) {}

    // One frame's keys and controller buttons (the pointer goes to engine::Input).
    void Handle(const engine::DisplayEvents& events);
    // One key by its SDL name ("Space", "Escape"); false when it stands for nothing.
    bool Key(const std::string& key);
    // One controller button by SDL's name ("a", "b", "x", "y", "start"); false when it
    // stands for nothing.
    bool Pad(const std::string& button);
    // The back key.
    void Back();

    // Back was pressed on the main screen with nothing open: the run is to end.
    bool quitAsked() const { return _quitAsked; }
    // Whether back on the main screen ends the game (a program's window) or does nothing (a
    // browser page: it cannot close its tab, and a game ended there would leave a dead page).
    void SetBackEndsTheGame(bool ends) { _backEndsTheGame = ends; }

private:
    void Spin(bool startFreeGames);
    void ToggleAutoplay();

    Game& _game;
    engine::Element& _root;
    bool _quitAsked = false;
    bool _backEndsTheGame = true;
};
