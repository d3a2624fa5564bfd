/*
 * Checks the elements that the UI factory builds, then the sounds of a whole spin. The factory
 * tests create images, buttons and labels directly and read their fields back, adding a small
 * element tree where a tap has to be delivered. The sound test drives a running game through the
 * fixture and reads the audio history, a log shared by everything that plays, so it is cleared
 * before each stretch that is measured.
 */
#include <gtest/gtest.h>

#include "SpinFixture.h"
#include "engine/Audio.h"
#include "engine/Input.h"
#include "engine/Resources.h"
#include "game/widgets/UI.h"

using engine::Vec2;

TEST(ElementFactory, ZeroSizeTakesTheNaturalSizeAndIsNeverSliced) {
    // The natural size must be above zero, or the comparison below would also pass for an image
    // that had simply kept its zero size.
    const Vec2 natural = engine::Resources::NaturalSize("Images/popup");
    ASSERT_GT(natural.x, 0);
    auto image = UI::CreateImage("a", "Images/popup", {0, 0}, true);
    EXPECT_EQ(image->image->size, natural);
    EXPECT_EQ(image->image->mode, engine::ImageMode::Simple);
    // Slicing needs both an explicit size and the flag: 500 by 280 with true is sliced, the same
    // size with false is stretched, and a zero size ignores the flag.
    auto sliced = UI::CreateImage("b", "Images/popup", {500, 280}, true);
    EXPECT_EQ(sliced->image->mode, engine::ImageMode::Sliced);
    EXPECT_EQ(sliced->image->size, (Vec2{500, 280}));
    auto stretched = UI::CreateImage("c", "Images/popup", {500, 280}, false);
    EXPECT_EQ(stretched->image->mode, engine::ImageMode::Simple);
    auto button = UI::CreateButton("d", "Images/bt_blue", {0, 0});
    EXPECT_EQ(button->image->mode, engine::ImageMode::Simple);
    EXPECT_EQ(button->image->size, engine::Resources::NaturalSize("Images/bt_blue"));
    auto sizedButton = UI::CreateButton("e", "Images/bt_blue", {220, 60});
    EXPECT_EQ(sizedButton->image->mode, engine::ImageMode::Sliced);  // a sized button is always nine-sliced
}

TEST(ElementFactory, AMissingPictureStillMakesAnImageOfItsColour) {
    // The colour alone has to fill the box, here as a half-transparent black layer, so a failed
    // picture load must lose neither the size nor the tint.
    auto image = UI::CreateImage("AlertBG", "Images/no_such_picture", {640, 1136}, engine::Color{0, 0, 0, 0.5f});
    ASSERT_TRUE(image->image);
    EXPECT_EQ(image->image->size, (Vec2{640, 1136}));
    EXPECT_EQ(image->image->color, (engine::Color{0, 0, 0, 0.5f}));
    auto natural = UI::CreateImage("x", "", {0, 0});
    EXPECT_EQ(natural->image->size, (Vec2{0, 0}));
}

TEST(ElementFactory, ButtonsSwapPicturesOnlyWhenGivenAndUnnamedWhenNameIsEmpty) {
    auto plain = UI::CreateButton("", "Images/bt_spin", {0, 0});
    EXPECT_EQ(plain->name(), "");
    EXPECT_TRUE(plain->button->pressedPicture.empty());
    EXPECT_TRUE(plain->button->disabledPicture.empty());
    // The last two arguments are the pressed and the disabled picture, each optional by itself.
    auto disabledOnly = UI::CreateButton("f", "Images/bt_spin", {0, 0}, nullptr, "", "Images/bt_gray");
    EXPECT_TRUE(disabledOnly->button->pressedPicture.empty());
    EXPECT_EQ(disabledOnly->button->disabledPicture, "Images/bt_gray");
    int clicks = 0;
    // The tap looks the button up by name from the root, so it has to be in a tree first.
    auto root = engine::Element::Create("root");
    root->AddChild(UI::CreateButton("Go", "Images/bt_spin", {0, 0}, [&] { ++clicks; }));
    EXPECT_TRUE(engine::Input::Tap(*root, "Go"));
    EXPECT_EQ(clicks, 1);
}

TEST(ElementFactory, LabelsFitTheirBoxAndNeverBlockTaps) {
    // The requested size of 35 is also the upper bound for best fit, whatever size tag the text
    // carries.
    auto label = UI::CreateLabel("l", "Fonts/Exo2-Bold", "<size=50>12</size>", 35, engine::Color::White(), {500, 200},
                                 engine::Anchor::MiddleLeft, 1.5f);
    EXPECT_EQ(label->label->fontSize, 35);
    EXPECT_EQ(label->label->bestFitMax, 35);
    EXPECT_TRUE(label->label->bestFit);
    EXPECT_FALSE(label->label->raycastTarget);
    EXPECT_EQ(label->label->anchor, engine::Anchor::MiddleLeft);
    EXPECT_FLOAT_EQ(label->label->lineSpacing, 1.5f);
    EXPECT_FALSE(label->label->outline);  // the factory adds no outline
    // Read from a fresh label instead of written as a number, so the check follows a change of the
    // default.
    const int defaultSize = engine::Label{}.fontSize;
    auto unsized = UI::CreateLabel("u", "Fonts/Exo2-Bold", "text", 0, engine::Color::White(), {100, 40});
    EXPECT_EQ(unsized->label->fontSize, defaultSize);
    EXPECT_TRUE(unsized->label->bestFit);

    // A label over a button does not take its tap.
    int clicks = 0;
    auto root = engine::Element::Create("root");
    auto button = UI::CreateButton("Start Button", "Images/bt_blue", {220, 60}, [&] { ++clicks; });
    // The label lies centred on the button, so the press and release at the centre hit both, and
    // only its raycastTarget being off lets the click through.
    UI::Attach(UI::CreateLabel("StartLabel", "Fonts/Exo2-ExtraBold", "START", 30, engine::Color::White(), {200, 60}),
               button.get(), {0, 0});
    root->AddChild(button);
    engine::Input input;
    input.PointerDown(*root, {0, 0});
    input.PointerUp(*root, {0, 0});
    EXPECT_EQ(clicks, 1);
}

namespace {
std::vector<std::string> Sounds() {
    std::vector<std::string> names;
    for (const auto& r : engine::Audio::History()) names.push_back(r.clip);
    return names;
}
int Count(const std::vector<std::string>& v, const std::string& s) { return int(std::count(v.begin(), v.end(), s)); }
}  // namespace

TEST_F(SpinFixture, AWinningSpinPlaysItsSoundsAndSoundOffPlaysNone) {
    // The spin must win for the win sound to be due, and have no scatter, so that only an ordinary
    // win is counted.
    const uint64_t seed = FindSeed([](const Machine& g) { return g.win() > 0 && g.scatter() == 0; });
    StartGame(seed);
    // Drops whatever the start of the game played, since the counts below are exact.
    engine::Audio::ClearHistory();
    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
    const auto played = Sounds();
    EXPECT_EQ(Count(played, "Sounds/button"), 1);
    // One stop for each of the three reels.
    EXPECT_EQ(Count(played, "Sounds/stop"), 3);
    EXPECT_EQ(Count(played, "Sounds/win"), 1);
    int reelLoops = 0;
    // rfind from position 0 is a prefix test; each looping reel clip adds 1, any other entry adds
    // 0.
    for (const auto& r : engine::Audio::History()) reelLoops += r.clip.rfind("Sounds/reel_", 0) == 0 && r.loop;
    EXPECT_EQ(reelLoops, 1);
    EXPECT_FALSE(game->sounds().reelSource->isPlaying());  // stopped with the last reel

    // Sound off, with the settings popup's switch.
    ASSERT_TRUE(Tap("SettingButton"));
    ASSERT_TRUE(Tap("Sound Button"));
    ASSERT_TRUE(Tap("Close"));
    host->Step();
    ASSERT_FALSE(game->IsSoundOn());
    // Cleared only after the switch, because the taps leading to it were made with sound still on.
    engine::Audio::ClearHistory();
    game->PlaySound(game->sounds().buttonSound, 0);
    game->PlaySound(game->sounds().creditSound, 0.1f);
    Tap("Bet Button");
    // Half a second of frames gives a sound that starts late the time to show up in the history.
    host->StepSeconds(0.5);
    EXPECT_TRUE(Sounds().empty());
}
