// The controller's general dialogs over every screen: alerts, confirmations and the review
// prompt. Each is built on the top view container with its own overlay, so several can be
// open at once.
#include "game/Game.h"
#include "game/Diagnostics.h"
#include "game/Style.h"
#include "game/Utilities.h"
#include "game/popups/Popup.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "game/widgets/UI.h"

using engine::Anchor;
using engine::Color;

namespace {

constexpr Color TITLE_YELLOW{1, 1, 0.5f, 1};

// Returns the label unattached; the caller hangs it in the tree.
engine::ElementPtr OutlinedLabel(const std::string& name, const char* font, const std::string& text, int size,
                                 Color color, engine::Vec2 box) {
    auto label = UI::CreateLabel(name, font, text, size, color, box, Anchor::MiddleCenter);
    label->label->outline = engine::Outline{style::TEXT_OUTLINE};
    return label;
}

// The overlay, panel, title and body that alerts and confirmations share.
popups::Popup OpenDialog(engine::Element* cover, const popups::Frame& frame, const char* overlayName,
                         const std::string& title, const std::string& body) {
    // Without a panel the dialog is returned empty of title and body, and the callers stop after
    // testing panel() themselves.
    auto dialog = popups::Popup::Open(cover, frame, {540, 320}, overlayName);
    if (auto* panel = dialog.panel()) {
        UI::Attach(OutlinedLabel("Title", Game::BOLD_FONT, title, 42, TITLE_YELLOW, {500, 100}), panel, {0, 105});
        UI::Attach(OutlinedLabel("Body", Game::COMMON_FONT, body, 30, style::WHITE, {500, 200}), panel, {0, 10});
    }
    return dialog;
}

// Builds a dialog button with its caption and returns it, so that the caller can go on to mark it
// as the one the back key presses.
engine::Element* DialogButton(engine::Element* panel, const char* name, const char* picture, const char* labelName,
                              const std::string& caption, engine::Vec2 position, std::function<void()> press) {
    auto* button = UI::Attach(UI::CreateButton(name, picture, {220, 60}, std::move(press)), panel, position);
    UI::Attach(OutlinedLabel(labelName, Game::BOLD_FONT, caption, 30, style::WHITE, {200, 60}), button, {0, 0});
    return button;
}

}  // namespace

// Shows a message with one button. The callback may be empty; it is copied into the button's
// handler together with the dialog handle, because both are needed long after this call has
// returned.
void Game::ShowAlert(const std::string& title, const std::string& body, const std::string& ok,
                     std::function<void()> callback) {
    auto dialog = OpenDialog(_views.coverView.Get(), PopupFrame(), "AlertBG", title, body);
    auto* panel = dialog.panel();
    if (!panel) return;
    // Its one button is its close: the back key presses it too.
    DialogButton(panel, "Ok Button", "Images/bt_blue", "Ok", ok, {0, -105}, [this, dialog, callback] {
        PlaySound(_sounds.buttonSound, 0);
        // The callback runs while the alert is still open, so a dialog it opens is built before
        // this one closes.
        if (callback) callback();
        dialog.Close();
    })->button->isBack = true;
}

// Asks a question with two answers and passes true or false to the callback before the dialog
// closes. An empty callback is turned away with a warning at the start, so the handlers below call
// it without a test.
void Game::ShowConfirm(const std::string& title, const std::string& body, const std::string& cancle,
                       const std::string& ok, std::function<void(bool)> callback) {
    if (!callback) {
        Diagnostics::Warn("a confirmation needs an answer handler: \"" + title + "\" not shown", "ShowConfirm");
        return;
    }
    auto dialog = OpenDialog(_views.coverView.Get(), PopupFrame(), "ConfirmBG", title, body);
    auto* panel = dialog.panel();
    if (!panel) return;
    // The buttons are 220 wide and their centres 240 apart, which leaves a gap of 20 between them.
    DialogButton(panel, "Ok Button", "Images/bt_blue", "Ok", ok, {120, -105}, [this, dialog, callback] {
        PlaySound(_sounds.buttonSound, 0);
        callback(true);
        dialog.Close();
    });
    DialogButton(panel, "Cancel Button", "Images/bt_gray", "Cancel", cancle, {-120, -105}, [this, dialog, callback] {
        PlaySound(_sounds.buttonSound, 0);
        callback(false);
        dialog.Close();
    })->button->isBack = true;  // the back key answers as the left button does
}

void Game::ShowReview(bool show) {
    if (!show) return;
    ShowConfirm("REVIEW",
                std::string("Do you like `") + PROJECT_NAME +
                    "'? Please write a review!\n<size=45><color=#ffff00ff>★★★★★</color></size>",
                "LATER", "REVIEW NOW", [this](bool accepted) { OnReviewAnswer(accepted); });
}

// The answer is stored before the store is opened, so it stands even when no page can be shown.
void Game::OnReviewAnswer(bool accepted) {
    if (!accepted) return;  // "LATER": the prompt may come again
    isReview = true;
    SecurityPlayerPrefs::SetString(keys::IS_REVIEW, Utilities::BoolText(true));
    OpenStorePage(REVIEW_URL, _reviewWebUrl);
}

// Tries the store address first, then the web address if one is set, and stops at the first that
// the device reports as opened. When both fail, or the web address is empty, the player gets an
// alert instead of a button that seems to do nothing.
void Game::OpenStorePage(const std::string& storeUrl, const std::string& webUrl) {
    platform::Device& device = *_services.device;
    if (device.OpenURL(storeUrl)) return;  // the store app (a phone)
    if (!webUrl.empty() && device.OpenURL(webUrl)) return;
    ShowAlert("STORE", "The store can't be opened on this device.", "OK");
}
