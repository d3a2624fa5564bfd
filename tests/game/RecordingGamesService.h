#pragma once
// A games service that records every call the game makes, in order, and answers sign-ins
// with the status a test sets. Answers are held until Deliver(), as a real service delivers
// them on a later frame.
#include <functional>
#include <string>
#include <vector>

#include "platform/games/GamesService.h"

class RecordingGamesService : public platform::GamesService {
public:
    using Status = platform::GamesService::SignInStatus;

    // What the next sign-ins answer; a successful one signs the player in.
    Status silentAnswer = Status::Canceled;
    Status interactiveAnswer = Status::Canceled;
    bool signedIn = false;
    // "silent sign-in", "interactive sign-in", "score <id> <value>", "progress <id> <percent>",
    // "leaderboard screen <id>", "achievements screen".
    std::vector<std::string> calls;
    // Told of every call as it is made: what a test looks at in that moment.
    std::function<void(const std::string&)> onCall;

    // Runs the answers held so far (and those they cause, in turn).
    void Deliver() {
        while (!_held.empty()) {
            auto held = std::move(_held);
            _held.clear();
            for (auto& answer : held) answer();
        }
    }
    std::vector<std::string> Reports() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind("score ", 0) == 0 || c.rfind("progress ", 0) == 0) out.push_back(c);
        return out;
    }
    std::vector<std::string> Screens() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.find("screen") != std::string::npos) out.push_back(c);
        return out;
    }

    bool Present() const override { return true; }
    void Authenticate(SignInDone done) override { SignIn("silent sign-in", silentAnswer, std::move(done)); }
    void ManuallyAuthenticate(SignInDone done) override {
        SignIn("interactive sign-in", interactiveAnswer, std::move(done));
    }
    bool IsAuthenticated() const override { return signedIn; }
    void ReportScore(int64_t score, const std::string& id, ReportDone done) override {
        Record("score " + id + " " + std::to_string(score));
        if (done) _held.push_back([done] { done(true); });
    }
    void ReportProgress(const std::string& id, double progress, ReportDone done) override {
        Record("progress " + id + " " + std::to_string(int(progress)));
        if (done) _held.push_back([done] { done(true); });
    }
    void ShowLeaderboardUI(const std::string& id) override { Record("leaderboard screen " + id); }
    void ShowAchievementsUI() override { Record("achievements screen"); }

private:
    void Record(const std::string& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }
    void SignIn(const char* what, Status answer, SignInDone done) {
        Record(what);
        _held.push_back([this, answer, done] {
            if (answer == Status::Success) signedIn = true;
            if (done) done(answer);
        });
    }
    std::vector<std::function<void()>> _held;
};
