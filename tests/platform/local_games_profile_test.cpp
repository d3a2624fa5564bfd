// The desktop's local games profile: its file, its sign-in, its reports and its screens.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "TestSupport.h"
#include "engine/FrameLoop.h"
#include "engine/Input.h"
#include "platform/clock/Clock.h"
#include "platform/games/GamesProfileFile.h"
#include "platform/games/LocalGamesProfile.h"

using namespace std::chrono_literals;
using platform::GamesProfileFile;
using platform::LocalGamesProfile;
using Status = platform::GamesService::SignInStatus;
namespace fs = std::filesystem;

namespace {

// One board with the id "board" and nine achievements, ach1 to ach9. The "#" put before a score
// lets a test see that a screen used this formatter and did not print the bare number.
platform::GamesCatalog Catalog() {
    platform::GamesCatalog c;
    c.leaderboard = {"board", "TOTAL WINNINGS"};
    for (int i = 1; i <= 9; ++i)
        c.achievements.push_back({"ach" + std::to_string(i), "Name " + std::to_string(i),
                                  "Description " + std::to_string(i), ""});
    c.formatScore = [](int64_t v) { return "#" + std::to_string(v); };
    return c;
}

// A profile in a temporary data folder, drawn on a frame loop's scene.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }

    // Stands for a new start of the program on the same data folder. The reset is needed because
    // make_unique would otherwise build the new profile, and open the file, while the old one
    // still had it open.
    void Open() {
        profile.reset();
        profile = std::make_unique<LocalGamesProfile>(
            GamesProfileFile::Open(dir.path(), [this](const std::string& l) { log += l + "\n"; }), Catalog(), "Ada");
        profile->Attach(loop.scene().root(), {640, 1136}, clock);
    }
    // The scene moves on by 1/60 s but the clock by a whole second, so reports in successive
    // frames get different dates in text that goes down to seconds. The clock advances after the
    // step, so whatever is answered in this frame still sees the earlier time.
    void Frame() {
        loop.Step(1.0 / 60);
        clock.Advance(1s);
    }
    engine::Element* Find(const std::string& name) { return loop.scene().root()->Find(name); }
    std::string Text(const std::string& name) {
        auto* e = Find(name);
        return e && e->label ? e->label->text : "<none>";
    }
    bool Tap(const std::string& name) { return engine::Input::Tap(*loop.scene().root(), name); }
    // An empty result means that no answer came within one frame, which is distinct from every
    // Status.
    std::optional<Status> SilentSignIn() {
        std::optional<Status> got;
        profile->Authenticate([&](Status s) { got = s; });
        Frame();
        return got;
    }
    // Signs in through the dialog.
    void SignIn() {
        std::optional<Status> got;
        profile->ManuallyAuthenticate([&](Status s) { got = s; });
        // A failed ASSERT leaves this helper alone; the test that called it goes on. Such
        // assertions also need a function returning void, so the status is checked here rather
        // than returned.
        ASSERT_TRUE(Tap("GamesSignIn Button"));
        Frame();
        ASSERT_EQ(got, Status::Success);
    }
    // Three outcomes: true or false as the profile answered, or empty when the callback did not
    // run within the frame.
    std::optional<bool> Score(int64_t value, const std::string& id = "board") {
        std::optional<bool> got;
        profile->ReportScore(value, id, [&](bool ok) { got = ok; });
        Frame();
        return got;
    }
    std::optional<bool> Progress(const std::string& id, double percent) {
        std::optional<bool> got;
        profile->ReportProgress(id, percent, [&](bool ok) { got = ok; });
        Frame();
        return got;
    }
    // Looks at the direct children of the root, where Find would hide a second element of the same
    // name. Elements already marked destroyed are skipped, as they can still be in the list.
    int Count(const std::string& name) {
        int n = 0;
        for (auto& c : loop.scene().root()->children()) n += c->name() == name && !c->IsDestroyed();
        return n;
    }

    testsupport::TempDir dir;
    engine::FrameLoop loop;
    // Local time is two hours ahead of UTC, so a screen that printed UTC by mistake would show
    // 09:00 instead of 11:00.
    platform::FakeClock clock{*platform::ParseIsoUtc("2026-12-23T09:00:00Z"), 2h};
    // Declared after the folder, the loop and the clock, so it is destroyed before them and they
    // are still there while it shuts down.
    std::unique_ptr<LocalGamesProfile> profile;
    std::string log;
};

}  // namespace

TEST_F(ProfileTest, TheSilentSignInSucceedsOnlyAfterAFirstInteractiveOne) {
    EXPECT_EQ(SilentSignIn(), Status::Canceled);
    EXPECT_FALSE(profile->IsAuthenticated());
    EXPECT_EQ(Find("GamesSignIn"), nullptr);  // silent: nothing drawn

    // Cancelling the dialog: cancelled, and the next start still is not signed in.
    std::optional<Status> got;
    profile->ManuallyAuthenticate([&](Status s) { got = s; });
    ASSERT_NE(Find("GamesSignIn"), nullptr);
    EXPECT_EQ(Text("GamesSignIn Player"), "Ada");
    EXPECT_FALSE(got);  // the player has not answered yet
    ASSERT_TRUE(Tap("GamesCancel Button"));
    Frame();
    EXPECT_EQ(got, Status::Canceled);
    EXPECT_EQ(Find("GamesSignIn"), nullptr);
    Open();
    EXPECT_EQ(SilentSignIn(), Status::Canceled);

    SignIn();
    EXPECT_TRUE(profile->IsAuthenticated());
    Open();  // a later start
    // The remembered sign-in is not applied by opening the file; it takes effect when Authenticate
    // is answered.
    EXPECT_FALSE(profile->IsAuthenticated());
    EXPECT_EQ(SilentSignIn(), Status::Success);
    EXPECT_TRUE(profile->IsAuthenticated());
    // Signed in: the interactive sign-in asks nothing.
    got.reset();
    profile->ManuallyAuthenticate([&](Status s) { got = s; });
    EXPECT_EQ(Find("GamesSignIn"), nullptr);
    // Even with nothing to ask, the answer waits for the next frame, as it does for a silent
    // sign-in.
    Frame();
    EXPECT_EQ(got, Status::Success);
}

TEST_F(ProfileTest, AnswersComeAtTheNextFrameAndOneDialogAnswersEveryoneWaiting) {
    std::vector<std::string> answers;
    profile->Authenticate([&](Status) { answers.push_back("silent"); });
    profile->ManuallyAuthenticate([&](Status s) { answers.push_back(s == Status::Success ? "first ok" : "first"); });
    profile->ManuallyAuthenticate([&](Status s) { answers.push_back(s == Status::Success ? "second ok" : "second"); });
    EXPECT_TRUE(answers.empty());  // never inside the call
    // The second interactive call joins the dialog already on screen instead of stacking another
    // on top.
    EXPECT_EQ(Count("GamesSignIn"), 1);
    Frame();
    EXPECT_EQ(answers, std::vector<std::string>{"silent"});
    ASSERT_TRUE(Tap("GamesSignIn Button"));
    // The tap settles the dialog but calls nobody back yet; both waiting callbacks run in the
    // following frame, in the order of their calls.
    EXPECT_EQ(answers.size(), 1u);
    Frame();
    EXPECT_EQ(answers, (std::vector<std::string>{"silent", "first ok", "second ok"}));
}

TEST_F(ProfileTest, ALeaderboardKeepsTheBestScoreWithTheDateItWasReached) {
    EXPECT_EQ(Score(500), false);  // signed out: nothing kept
    EXPECT_FALSE(profile->file().BestScore("board"));
    SignIn();
    struct Step {
        int64_t score;
        std::optional<bool> answer;
        int64_t best;
    };
    // The answer says whether a score was accepted, not whether it is a new best: 300 after 500 is
    // answered true and leaves 500 in place. Zero is a valid score, while -5 is refused.
    const Step steps[] = {{500, true, 500}, {300, true, 500}, {500, true, 500}, {1200, true, 1200},
                          {-5, false, 1200}, {0, true, 1200}};
    std::string reachedAt;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.score);
        // Read before the report, because Score runs a frame that moves the clock on by a second.
        const std::string now = platform::FormatDateTime(clock.UtcNow());
        // True for the 1200 step alone. From then on the date is compared in each step, so the
        // later reports of -5 and 0, made at later times, must leave it as it was.
        if (s.score > 500 && s.score == s.best) reachedAt = now;
        EXPECT_EQ(Score(s.score), s.answer);
        auto best = profile->file().BestScore("board");
        ASSERT_TRUE(best);
        EXPECT_EQ(best->value, s.best);
        if (!reachedAt.empty()) { EXPECT_EQ(best->reachedAt, reachedAt); }
    }
    EXPECT_EQ(Score(9999, "another board"), false);
    EXPECT_FALSE(profile->file().BestScore("another board"));

    Open();  // kept in the file
    auto best = profile->file().BestScore("board");
    ASSERT_TRUE(best);
    EXPECT_EQ(best->value, 1200);
    EXPECT_EQ(best->reachedAt, reachedAt);
}

TEST_F(ProfileTest, AnAchievementReportedAtAHundredUnlocksOnceWithItsDate) {
    EXPECT_EQ(Progress("ach8", 100), false);  // signed out
    EXPECT_FALSE(profile->file().UnlockedAt("ach8"));
    SignIn();
    // Taken after SignIn, whose frame advanced the clock. The second report comes a second after
    // the first, so an overwritten date would differ from this one.
    const std::string first = platform::FormatDateTime(clock.UtcNow());
    EXPECT_EQ(Progress("ach8", 100), true);
    EXPECT_EQ(Progress("ach8", 100), true);  // again, later: the first date stands
    EXPECT_EQ(profile->file().UnlockedAt("ach8"), first);
    EXPECT_EQ(Progress("ach3", 50), true);  // no steps: still locked
    EXPECT_FALSE(profile->file().UnlockedAt("ach3"));
    // NaN compares false with everything, so a plain range check could let it through; it has to
    // be answered as a failure.
    EXPECT_EQ(Progress("ach3", std::nan("")), false);
    EXPECT_EQ(Progress("no such achievement", 100), false);
    EXPECT_FALSE(profile->file().UnlockedAt("no such achievement"));

    Open();
    EXPECT_EQ(profile->file().UnlockedAt("ach8"), first);
}

TEST_F(ProfileTest, TheScreensShowTheProfileAndOpenOnceEach) {
    profile->ShowLeaderboardUI("board");  // signed out: nothing
    EXPECT_EQ(Find("Leaderboard"), nullptr);
    SignIn();
    Score(48250);  // at 09:00:01 UTC, 11:00 local
    Progress("ach2", 100);
    Progress("ach8", 100);

    profile->ShowLeaderboardUI("board");
    profile->ShowLeaderboardUI("board");
    EXPECT_EQ(Count("Leaderboard"), 1);
    EXPECT_EQ(Text("Header Title"), "TOTAL WINNINGS");
    EXPECT_EQ(Text("Leaderboard Player"), "Ada");
    EXPECT_EQ(Text("Leaderboard Score"), "#48250");  // written as the game writes numbers
    // The score was reported at 09:00:01 UTC; two hours are added and the seconds dropped, which
    // gives 11:00.
    EXPECT_EQ(Text("Leaderboard Date"), "reached 2026-12-23 11:00");

    // The other screen replaces it.
    profile->ShowAchievementsUI();
    profile->ShowAchievementsUI();
    Frame();
    // Opening one screen has to take the other down, so the two never lie over each other.
    EXPECT_EQ(Count("Leaderboard"), 0);
    EXPECT_EQ(Count("Achievements"), 1);
    EXPECT_EQ(Text("Header Kicker"), "2 OF 9 UNLOCKED");
    for (int i = 1; i <= 9; ++i) {
        SCOPED_TRACE(i);
        const std::string row = "Achievement " + std::to_string(i);
        EXPECT_EQ(Text(row + " Name"), "Name " + std::to_string(i));  // in the catalog's order
        EXPECT_EQ(Text(row + " Description"), "Description " + std::to_string(i));
        // These are the two achievements reported at 100 above; the other seven must read LOCKED.
        const bool open = i == 2 || i == 8;
        EXPECT_EQ(Text(row + " Date"), open ? "2026-12-23" : "LOCKED");
        // Compares two truths: an alpha below 1 has to go together with being locked, so an
        // unlocked row that is dimmed fails just as a locked row at full strength does.
        EXPECT_EQ(Find(row)->image->color.a < 1, !open) << "locked rows are dimmed";
        EXPECT_EQ(Find(row + " Name")->label->color.a < 1, !open);
    }

    // The overlay takes every tap; its close button closes it.
    EXPECT_TRUE(Find("Achievements")->image->raycastTarget);
    ASSERT_TRUE(Tap("GamesClose"));
    Frame();
    EXPECT_EQ(Find("Achievements"), nullptr);
    profile->ShowAchievementsUI();
    EXPECT_EQ(Count("Achievements"), 1);  // and it opens again
}

TEST_F(ProfileTest, ADamagedProfileIsMovedAsideAndTheProfileStartsEmpty) {
    SignIn();
    Score(700);
    // Closes the database before the test starts to delete and rewrite its file.
    profile.reset();
    const fs::path file = dir.path() / GamesProfileFile::FILE_NAME;
    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    // Three depths of damage: text that is no database, the right first 16 bytes followed by
    // rubbish, and a sound database whose scores table has the wrong columns. The explicit length
    // of 16 keeps the zero byte that ends the header text; building the string from the literal
    // alone would stop before it.
    const Damage damages[] = {
        {"not a database", [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << "scores: lots"; }},
        {"a header and nothing else",
         [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string("SQLite format 3\0", 16) << std::string(200, 'x'); }},
        {"tables of another shape", [&] {
             fs::remove(file);
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE scores (x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Empties the folder, including the file moved aside in the previous round, so the count
        // further down covers this round's damage alone.
        for (auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        d.apply();
        // The bytes are read before Open, which moves the file away; they are compared later with
        // what was kept.
        std::ifstream in(file, std::ios::binary);
        std::stringstream before;
        before << in.rdbuf();
        log.clear();
        Open();
        EXPECT_NE(log.find("moved aside"), std::string::npos) << log;
        EXPECT_FALSE(profile->file().PlayerName());
        // A profile that fell back to memory could pass the checks on content, so the path is
        // checked as well.
        EXPECT_EQ(profile->file().Path(), file);  // a fresh file, not memory
        int asides = 0;
        for (auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            // The first test asks whether the name starts with the prefix, since rfind from
            // position 0 can match nowhere else. Files ending in -wal and -shm are SQLite's
            // companions to a database, not a second copy moved aside.
            if (name.rfind("games.sqlite3.corrupt-", 0) != 0 || name.find("-wal") != std::string::npos ||
                name.find("-shm") != std::string::npos)
                continue;
            ++asides;
            std::ifstream kept(e.path(), std::ios::binary);
            std::stringstream content;
            content << kept.rdbuf();
            EXPECT_EQ(content.str(), before.str()) << "kept as it was found";
        }
        EXPECT_EQ(asides, 1);
        // The profile goes on: sign in and keep a score in the new file.
        EXPECT_EQ(SilentSignIn(), Status::Canceled);
        // Signing in again is needed because the new file does not know of the earlier sign-in, as
        // the silent attempt has just shown.
        SignIn();
        EXPECT_EQ(Score(40), true);
        Open();
        ASSERT_TRUE(profile->file().BestScore("board"));
        EXPECT_EQ(profile->file().BestScore("board")->value, 40);
        profile.reset();
    }
}

TEST_F(ProfileTest, AReportThatCannotBeWrittenFailsAndTheNextOneTriesAgain) {
    SignIn();
    ASSERT_EQ(Score(100), true);
    // Another program holds the file's write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / GamesProfileFile::FILE_NAME).c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once without changing anything. Readers are still
    // let in, so the reports below fail while BestScore can read the stored 100.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    log.clear();
    EXPECT_EQ(Score(250), false);
    EXPECT_EQ(Progress("ach1", 100), false);
    EXPECT_NE(log.find("could not store"), std::string::npos) << log;
    // A failed write must not leave 250 behind in memory: what the profile tells has to agree with
    // the file.
    EXPECT_EQ(profile->file().BestScore("board")->value, 100);  // as the file has it
    EXPECT_FALSE(profile->file().UnlockedAt("ach1"));

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same profile object succeeds once the lock is gone, so one failed write does not put it
    // out of use.
    EXPECT_EQ(Score(250), true);
    EXPECT_EQ(Progress("ach1", 100), true);
    Open();
    EXPECT_EQ(profile->file().BestScore("board")->value, 250);
    EXPECT_TRUE(profile->file().UnlockedAt("ach1"));
}

TEST_F(ProfileTest, WithoutAPlaceToDrawTheSignInFailsAndNothingIsShown) {
    // Attach is not called, so there is no scene for a dialog and no frame to bring the answer;
    // DeliverPending is called by hand instead.
    LocalGamesProfile detached(GamesProfileFile::InMemory(nullptr), Catalog(), "Ada");
    std::optional<Status> got;
    detached.ManuallyAuthenticate([&](Status s) { got = s; });
    detached.DeliverPending();
    EXPECT_EQ(got, Status::InternalError);
    EXPECT_FALSE(detached.IsAuthenticated());
}

TEST(LocalUserName, IsPrintableShortAndNeverEmpty) {
    const char* saved = std::getenv("USER");
    // Copied because the setenv calls below may invalidate the pointer that getenv returned.
    const std::string keep = saved ? saved : "";
    struct Case {
        const char* user;
        const char* shown;
    };
    // Control characters and angle brackets are dropped while the text around them stays: the
    // escape byte goes but "[31m" remains. Removing the brackets keeps a name from acting as
    // markup in a label. The 30 letters and digits are cut to 24, and a name with nothing left
    // becomes "Player".
    const Case cases[] = {
        {"ada", "ada"},
        {"a\x1b[31mb\n", "a[31mb"},
        {"<color=#ff0000ff>eve", "color=#ff0000ffeve"},
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
        {"\x01\x02", "Player"},
    };
    for (const Case& c : cases) {
        setenv("USER", c.user, 1);
        EXPECT_EQ(LocalGamesProfile::LocalUserName(), c.shown) << c.user;
    }
    // An unset variable differs from an empty one, so it is removed again rather than set to "".
    if (saved) setenv("USER", keep.c_str(), 1); else unsetenv("USER");
}
