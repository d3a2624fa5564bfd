// The desktop's local notification service: its schedule on disk, delivery of what is due,
// and the permission asked once.
#include <gtest/gtest.h>

#include <algorithm>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "DamagedItems.h"
#include "RecordingServices.h"
#include "TestSupport.h"
#include "engine/Input.h"
#include "platform/clock/Clock.h"
#include "engine/Log.h"
#include "platform/notifications/LocalNotificationService.h"
#include "platform/notifications/NotificationSettings.h"
#include "platform/store/EntriesItem.h"
#include "platform/store/ItemStorage.h"

using namespace std::chrono;
using platform::LocalNotificationService;
using platform::NotificationSchedule;
using Service = platform::NotificationService;
using Mode = LocalNotificationService::PermissionMode;

using testsupport::ReadFile;

namespace {

// Borrows the UTC parser to read a time of day on the player's own clock: no offset is added, so
// "09:00:00" stays nine o'clock whatever the zone. The division drops fractions of a second. The
// text must parse, as the result is used unchecked.
Service::LocalTime Local(const char* iso) {
    return Service::LocalTime(seconds(platform::ParseIsoUtc(iso)->time_since_epoch() / seconds(1)));
}

// Title and time vary; the other fields are fixed values that the tests read back to see that they
// survive storage.
Service::Notification Reminder(const char* title, const char* localIso) {
    Service::Notification n;
    n.title = title;
    n.text = "Play!";
    n.smallIcon = "icon_0";
    n.largeIcon = "icon_1";
    n.fireTime = Local(localIso);
    n.number = 7;
    n.autoCancel = true;
    return n;
}

// Holds what outlasts a single service: the folder, the items, the clock and the list of what was
// shown. A test opens several services over them to play later runs or a second program. The
// services point into this fixture, so they live in the test's body and end before it.
class DesktopNotifications : public ::testing::Test {
protected:
    void SetUp() override { engine::SetLogSink([this](engine::LogLevel, const std::string& line) { log.push_back(line); }); }
    // The sink points to this fixture's log, so it has to be gone before the fixture is.
    void TearDown() override { engine::SetLogSink(nullptr); }

    // A service on the data folder, on a clock 1 hour ahead of UTC, whose desktop records
    // what it shows.
    std::unique_ptr<LocalNotificationService> Open(Mode mode = Mode::Ask) {
        // The schedule is opened afresh each time, so what a new service knows comes from the file
        // or the item and not from an earlier service.
        auto schedule = InItem() ? NotificationSchedule::InItem(items) : NotificationSchedule::Open(dir.path());
        EXPECT_TRUE(schedule);
        auto service = std::make_unique<LocalNotificationService>(std::move(schedule), clock, mode);
        service->SetShow([this](const NotificationSchedule::Entry& e, std::string& why) {
            // Noted before the outcome is known: shown counts attempts, including those that fail
            // because daemon is false. The flag is read at each call, so a test can turn the
            // daemon off or on under an open service.
            shown.push_back(e.id);
            why = "no notification daemon";
            return daemon;
        });
        // Passed as a bare pointer. A test that replaces layer must let the service using it end
        // first.
        service->SetDialogLayer(layer.get());
        return service;
    }

    // The schedule starts empty again.
    void ForgetSchedule() {
        // Clears both kinds of storage, so a test need not know which one it runs on. Removing a
        // file that isn't there is no error.
        std::filesystem::remove_all(dir.path() / NotificationSchedule::FILE_NAME);
        items = platform::MemoryItemStorage();
    }
    // The browser's schedule (one storage item) instead of the desktop's file.
    virtual bool InItem() const { return false; }

    testsupport::TempDir dir;
    platform::MemoryItemStorage items;
    platform::FakeClock clock{*platform::ParseIsoUtc("2026-12-23T08:00:00Z"), hours(1)};  // 09:00 local
    engine::ElementPtr layer = engine::Element::Create("ServiceView");
    std::vector<int> shown;
    bool daemon = true;
    std::vector<std::string> log;
};

// The tests that hold for both schedules: the desktop's file and the browser's item.
class EitherSchedule : public DesktopNotifications, public ::testing::WithParamInterface<std::string> {
protected:
    // Open asks this virtual method, so the inherited helpers work on either storage without
    // change.
    bool InItem() const override { return GetParam() == "Item"; }
};

}  // namespace

// The parameter also becomes the end of the test's name, so it has to be made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Schedules, EitherSchedule, ::testing::Values("File", "Item"),
                         [](const auto& info) { return info.param; });

TEST_P(EitherSchedule, TheScheduleOutlivesTheProgram) {
    {
        auto service = Open();
        service->SendNotificationWithExplicitID(Reminder("soon", "2026-12-23T09:05:00"), "default_channel", 1);
        service->SendNotificationWithExplicitID(Reminder("later", "2026-12-26T09:00:00"), "default_channel", 13);
        // Replaces the entry with the same id, so the list checked below still has one entry for
        // 13, with the new title and time.
        service->UpdateScheduledNotification(13, Reminder("later still", "2026-12-27T09:00:00"), "default_channel");
        service->SendNotificationWithExplicitID(Reminder("gone", "2026-12-24T12:00:00"), "default_channel", 108);
        service->CancelNotification(108);
    }
    auto service = Open();
    EXPECT_EQ(service->CheckScheduledNotificationStatus(1), Service::Status::Scheduled);
    EXPECT_EQ(service->CheckScheduledNotificationStatus(13), Service::Status::Scheduled);
    // A cancelled reminder leaves no trace: its status is the same as that of 99, which was never
    // scheduled.
    EXPECT_EQ(service->CheckScheduledNotificationStatus(108), Service::Status::Undetermined);
    EXPECT_EQ(service->CheckScheduledNotificationStatus(99), Service::Status::Undetermined);
    const auto all = service->schedule().All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].notification.title, "later still");
    EXPECT_EQ(all[1].notification.fireTime, Local("2026-12-27T09:00:00"));
    EXPECT_EQ(all[1].notification.number, 7);
    EXPECT_EQ(all[1].notification.largeIcon, "icon_1");
    EXPECT_TRUE(all[1].notification.autoCancel);
    // The whole text is compared, since its form is part of what a reader of the list relies on.
    // Fire times are written as local time, without a zone.
    EXPECT_EQ(service->ListJson(),
              "[\n"
              "  {\"id\": 1, \"channel\": \"default_channel\", \"title\": \"soon\", \"text\": \"Play!\", \"fireTime\": "
              "\"2026-12-23T09:05:00\", \"number\": 7, \"status\": \"scheduled\"},\n"
              "  {\"id\": 13, \"channel\": \"default_channel\", \"title\": \"later still\", \"text\": \"Play!\", "
              "\"fireTime\": \"2026-12-27T09:00:00\", \"number\": 7, \"status\": \"scheduled\"}\n"
              "]\n");
}

TEST_F(DesktopNotifications, DueNotificationsAreDeliveredOnceByLocalTime) {
    auto service = Open(Mode::Allowed);
    service->SendNotificationWithExplicitID(Reminder("a", "2026-12-23T09:00:30"), "default_channel", 1);
    service->SendNotificationWithExplicitID(Reminder("b", "2026-12-23T10:00:00"), "default_channel", 2);
    service->Update();
    EXPECT_TRUE(shown.empty());  // 09:00 local: nothing due yet

    // The clock now stands at 09:00:31 local, one second past the first reminder and almost an
    // hour before the second.
    clock.Advance(seconds(31));
    service->Update();
    EXPECT_EQ(shown, std::vector<int>{1});
    EXPECT_EQ(service->CheckScheduledNotificationStatus(1), Service::Status::Delivered);
    EXPECT_EQ(service->CheckScheduledNotificationStatus(2), Service::Status::Scheduled);

    // A second program on the same file (a timer's --deliver-notifications) finds nothing left.
    auto other = Open(Mode::Allowed);
    // The first service marked reminder 1 as delivered in the shared file, and reminder 2 is not
    // due yet.
    EXPECT_TRUE(other->DeliverDue().empty());
    // Now 10:00:31 local, so the reminder for 10:00:00 is due.
    clock.Advance(hours(1));
    const auto delivered = other->DeliverDue();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].id, 2);
    // Both services note what they show in the same list. A third entry here would mean that this
    // one trusted its own memory and not the file, where the other has already marked reminder 2.
    service->Update();
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));  // shown by the other one, not twice
}

// A reminder is marked delivered only once it was shown, or dropped on purpose with the
// mode Off. One that could not be shown stays scheduled, is logged once, and is tried again
// after RETRY_AFTER, so that a daemon that comes back (or a later permission) still shows it.
TEST_P(EitherSchedule, OnlyAShownOrDeliberatelyDroppedReminderIsMarkedDelivered) {
    struct Case {
        Mode mode;
        bool daemon;
        // Whether the show function is called at all. Without permission, or with the mode Off,
        // the service must not reach the desktop.
        bool triesToShow;
        bool markedDelivered;
        const char* logged;
    };
    // The two ends differ on purpose: Allowed without a daemon and a missing permission may both
    // change, so the reminder waits, while Off is a decision, so the reminder is used up and does
    // not come back later.
    const Case cases[] = {
        {Mode::Allowed, true, true, true, nullptr},
        {Mode::Allowed, false, true, false, "not shown (no notification daemon); kept to be shown later"},
        {Mode::Denied, true, false, false, "not shown: notifications are not allowed"},
        {Mode::Ask, true, false, false, "not shown: notifications are not allowed"},  // never answered
        {Mode::Off, true, false, true, "dropped unshown: notifications are off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged ? c.logged : "shown");
        ForgetSchedule();
        shown.clear();
        log.clear();
        daemon = c.daemon;
        auto service = Open(c.mode);
        // A minute before the clock's starting time. The clock moves forward from case to case and
        // is not set back, so the reminder is due in every case.
        service->SendNotificationWithExplicitID(Reminder("a", "2026-12-23T08:59:00"), "default_channel", 1);
        // DeliverDue returns what it marked as delivered, so a failed attempt is missing from its
        // result although it was made.
        EXPECT_EQ(service->DeliverDue().size(), c.markedDelivered ? 1u : 0u);
        EXPECT_EQ(shown.size(), c.triesToShow ? 1u : 0u);
        EXPECT_EQ(service->CheckScheduledNotificationStatus(1),
                  c.markedDelivered ? Service::Status::Delivered : Service::Status::Scheduled);
        const auto lines = std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            // The first case expects no line and has a null text, which must not reach find.
            return c.logged && line.find(c.logged) != std::string::npos;
        });
        EXPECT_EQ(lines, c.logged ? 1 : 0);
        if (c.markedDelivered) continue;

        // Not tried again at every frame, and logged once however often it is looked at.
        for (int i = 0; i < 30; ++i) {
            // Thirty looks spread over 30 seconds without a new attempt. This holds as long as
            // RETRY_AFTER is longer than that.
            clock.Advance(seconds(1));
            service->Update();
        }
        EXPECT_EQ(shown.size(), c.triesToShow ? 1u : 0u);
        // Adds the full waiting time to the 30 seconds already passed, so the next look is past
        // the retry time wherever it was counted from.
        clock.Advance(LocalNotificationService::RETRY_AFTER);
        daemon = true;  // the desktop's daemon is back
        service->Update();
        if (c.triesToShow) {
            EXPECT_EQ(shown.size(), 2u);
            EXPECT_EQ(service->CheckScheduledNotificationStatus(1), Service::Status::Delivered);
        } else {
            // A working daemon alone changes nothing for a run without permission: the reminder
            // stays scheduled and the desktop is not asked.
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(service->CheckScheduledNotificationStatus(1), Service::Status::Scheduled);
        }
        // The retry adds no second line, whether it succeeds or is held back. No null check is
        // needed here, because the case without a text has already left the loop.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& line) { return line.find(c.logged) != std::string::npos; }),
                  1);
    }
}

TEST_P(EitherSchedule, ThePermissionIsAskedOnceAndRemembered) {
    {
        auto service = Open();
        EXPECT_EQ(service->PermissionStatus(), Service::Permission::NotRequested);
        service->RequestPermission();
        EXPECT_EQ(service->PermissionStatus(), Service::Permission::RequestPending);
        // The question is an element put into the layer given to the service, so the test can look
        // for it there and tap its buttons like a player.
        auto* dialog = layer->Find(LocalNotificationService::DIALOG);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Find("Permission Question")->label->text, "Allow VORTALUX to send you notifications?");
        EXPECT_EQ(dialog->Find("Allow Button Text")->label->text, "ALLOW");
        EXPECT_EQ(dialog->Find("Don't Allow Button Text")->label->text, "DON'T ALLOW");
        ASSERT_TRUE(engine::Input::Tap(*layer, "Don't Allow Button"));
        // The tap settles the answer at once, without an Update in between.
        EXPECT_EQ(service->PermissionStatus(), Service::Permission::Denied);
    }
    // A fresh layer for the next run, made after the service that pointed to the old one has
    // ended. A dialog found from here on is a new one.
    layer = engine::Element::Create("ServiceView");
    {
        auto service = Open();
        service->RequestPermission();  // answered before: no dialog
        EXPECT_EQ(layer->Find(LocalNotificationService::DIALOG), nullptr);
        EXPECT_EQ(service->PermissionStatus(), Service::Permission::Denied);
        // The way back from a "no": the dialog again.
        service->AskPermissionAgain();
        // While the question is open the status is pending again, although a "no" is still stored.
        EXPECT_EQ(service->PermissionStatus(), Service::Permission::RequestPending);
        ASSERT_TRUE(engine::Input::Tap(*layer, "Allow Button"));
        EXPECT_EQ(service->PermissionStatus(), Service::Permission::Allowed);
    }
    // A third run sees the later answer: the "yes" replaced the stored "no".
    auto service = Open();
    EXPECT_EQ(service->PermissionStatus(), Service::Permission::Allowed);
}

TEST_P(EitherSchedule, ARunsOwnAnswerNeedsNoDialogAndIsNotRemembered) {
    // The two modes come from how the run was started. RequestPermission then has nothing to ask,
    // and the status follows from the mode.
    for (Mode mode : {Mode::Allowed, Mode::Denied}) {
        auto service = Open(mode);
        service->RequestPermission();
        EXPECT_EQ(layer->Find(LocalNotificationService::DIALOG), nullptr);
        EXPECT_EQ(service->PermissionStatus(),
                  mode == Mode::Allowed ? Service::Permission::Allowed : Service::Permission::Denied);
    }
    // Opened in the mode Ask on the same storage. An answer stored by either run above would show
    // up here as Allowed or Denied.
    EXPECT_EQ(Open()->PermissionStatus(), Service::Permission::NotRequested);
}

// The browser's own answer beside the player's: only a yes in the game and a grant of the system
// count as allowed, so that a refused or dismissed browser prompt keeps the settings' way back.
TEST(NotificationPermission, IsAllowedOnlyWhenThePlayerAndTheSystemBothSayYes) {
    using System = platform::SystemNotifier::Permission;
    struct Case {
        const char* what;
        bool dialogOpen;
        // Empty means that the player has not been asked yet, which is something else than a "no".
        std::optional<bool> playersAnswer;
        System system;
        Service::Permission expected;
    } cases[] = {
        {"the game's question on screen", true, std::nullopt, System::Granted, Service::Permission::RequestPending},
        {"asked again after a yes", true, true, System::Granted, Service::Permission::RequestPending},
        {"never asked, the system would allow", false, std::nullopt, System::Granted, Service::Permission::NotRequested},
        {"the player said no, the system would allow", false, false, System::Granted, Service::Permission::Denied},
        {"the player said no, the system refused", false, false, System::Refused, Service::Permission::Denied},
        {"both said yes", false, true, System::Granted, Service::Permission::Allowed},
        {"yes in the game, the browser's prompt open", false, true, System::Asking, Service::Permission::RequestPending},
        {"yes in the game, refused or dismissed by the browser", false, true, System::Refused, Service::Permission::Denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases fix an order of precedence. An open dialog hides everything else, then a
        // missing or negative answer of the player decides, and the system's word counts only
        // after a yes. So a yes with the system still asking is pending, and a yes with a refusal
        // is denied.
        EXPECT_EQ(LocalNotificationService::Combined(c.dialogOpen, c.playersAnswer, c.system), c.expected);
    }
}

namespace {

// The files moved aside beside the schedule.
std::vector<std::filesystem::path> MovedAside(const std::filesystem::path& dir) {
    // A match at position 0 makes rfind a test of the beginning of the name, so the schedule
    // itself and other files are left out. The last part of the name is free, because it differs
    // from copy to copy.
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(std::string(NotificationSchedule::FILE_NAME) + ".corrupt-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

}  // namespace

TEST_F(DesktopNotifications, AFileThatIsNoReadableScheduleIsMovedAsideAndANewOneMade) {
    namespace fs = std::filesystem;
    const fs::path file = dir.path() / NotificationSchedule::FILE_NAME;
    struct Case {
        const char* what;
        // Called after the folder was emptied, so each case starts from nothing but its own
        // damage.
        std::function<void()> make;
    };
    const Case cases[] = {
        {"text", [&] { std::ofstream(file) << "this is not a database, just some text"; }},
        {"another program's table of the same name",
         [&] {
             // A perfectly valid database whose table has other columns. Opening it succeeds, so
             // the schedule has to look at the table itself to find that it can't use it.
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notifications(a, b); INSERT INTO notifications VALUES (1, 2)", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a schedule with a damaged page",
         [&] {
             {
                 // Forty entries make the file grow beyond its first page. The inner block closes
                 // the database before its bytes are changed behind its back.
                 auto schedule = NotificationSchedule::Open(dir.path());
                 for (int id = 1; id <= 40; ++id)
                     schedule->Put({id, "default_channel", Reminder("soon", "2026-12-23T09:05:00"), Service::Status::Scheduled});
             }
             // Opened for reading and writing together, because writing alone would empty the file
             // first.
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             // With pages of 4096 bytes this is shortly after the start of the second page. The
             // first page with the file's header stays intact, so the file still passes for a
             // database and the damage shows only on a closer look.
             f.seekp(4096 + 16);
             f << std::string(200, '\xff');
         }},
        {"a folder", [&] { fs::create_directories(file / "inside"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        c.make();
        // Looked up now, since the path will belong to the new schedule once the old one has been
        // moved.
        const bool folder = fs::is_directory(file);
        const std::string before = folder ? "" : ReadFile(file);
        log.clear();

        // A tool that only reads says why and leaves the file as it was.
        std::string why;
        // The result is null and the reason names the file. Nothing may be renamed or made here,
        // as the caller only wants to look.
        EXPECT_EQ(NotificationSchedule::OpenExisting(dir.path(), &why), nullptr);
        EXPECT_NE(why.find(file.string()), std::string::npos) << why;
        EXPECT_TRUE(MovedAside(dir.path()).empty());

        // The game keeps it beside and schedules into a new one.
        auto schedule = NotificationSchedule::Open(dir.path());
        ASSERT_TRUE(schedule);
        EXPECT_TRUE(schedule->All().empty());
        EXPECT_TRUE(schedule->Put({13, "default_channel", Reminder("later", "2026-12-26T09:00:00"), Service::Status::Scheduled}));
        // Closes the new schedule, so that the next line reads it back from disk.
        schedule.reset();
        EXPECT_EQ(NotificationSchedule::OpenExisting(dir.path())->All().size(), 1u);
        const auto aside = MovedAside(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        // Whatever stood in the way is kept as it was: a folder stays a folder, and a file keeps
        // its bytes.
        if (folder) EXPECT_TRUE(fs::is_directory(aside[0]));
        else EXPECT_EQ(ReadFile(aside[0]), before);
        // The log was cleared before the read-only attempt, so the one line comes from the move.
        // OpenExisting reports through its reason and not through the log.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("moved aside to " + aside[0].string()), std::string::npos) << log[0];
    }
}

TEST(NotificationSettings, APlayerWhoSaidNoIsAskedAgainElseTheDesktopsSettingsOpen) {
    struct Case {
        const char* what;
        bool service;
        Service::Permission permission;
        bool desktopHasProgram;
        // desktopOpened says that the desktop's program was there and was started; a call that
        // found no program leaves it false.
        bool desktopOpened, askedAgain, result;
    };
    // A service without permission leads straight to the game's own question, even with a desktop
    // program at hand. Otherwise the desktop is tried first, and the question is what remains if
    // there is no program. With neither, the result is false.
    const Case cases[] = {
        {"said no, desktop program", true, Service::Permission::Denied, true, false, true, true},
        {"never answered", true, Service::Permission::NotRequested, false, false, true, true},
        {"allowed, desktop program", true, Service::Permission::Allowed, true, true, false, true},
        {"allowed, no program", true, Service::Permission::Allowed, false, false, true, true},
        {"no service, desktop program", false, Service::Permission::Denied, true, true, false, true},
        {"no service, no program", false, Service::Permission::Denied, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingNotificationService service;
        service.permission = c.permission;
        bool desktopOpened = false;
        // A null service stands for a build or a start without notifications and must be accepted.
        const bool result = platform::OpenNotificationSettings(c.service ? &service : nullptr, [&] {
            desktopOpened = c.desktopHasProgram;
            return c.desktopHasProgram;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(desktopOpened, c.desktopOpened);
        // Counted and not just flagged, so asking twice would fail as well.
        EXPECT_EQ(service.askedAgain, c.askedAgain ? 1 : 0);
    }
}

// ====================================== the browser's item ===============================

TEST_F(DesktopNotifications, TheBrowsersScheduleDeliversDueOnesOnceAndKeepsEveryFieldInItsItem) {
    // Builds its service without Open, because this test uses the item whatever the fixture's
    // default says, and its show function succeeds every time.
    auto openItem = [&](Mode mode) {
        auto service = std::make_unique<LocalNotificationService>(NotificationSchedule::InItem(items), clock, mode);
        service->SetShow([this](const NotificationSchedule::Entry& e, std::string&) {
            shown.push_back(e.id);
            return true;
        });
        return service;
    };
    {
        auto service = openItem(Mode::Allowed);
        Service::Channel channel;
        channel.id = "default channel";
        channel.name = "Reminders";
        service->RegisterNotificationChannel(channel);
        // The tab, the line break and the star in the title would break the item's lines if they
        // were not escaped. The id of the next reminder is negative, to see that its sign
        // survives.
        service->SendNotificationWithExplicitID(Reminder("a\tb\n★", "2026-12-23T09:00:30"), "default channel", 1);
        service->SendNotificationWithExplicitID(Reminder("b", "2026-12-23T10:00:00"), "default channel", -2);
        clock.Advance(seconds(31));
        service->Update();
        // The second look at the same moment must not show the reminder again.
        service->Update();
        EXPECT_EQ(shown, std::vector<int>{1});
    }
    // Checks the stored text itself: the item uses the same format as the saved game, under a kind
    // of its own.
    EXPECT_TRUE(platform::entriesitem::Decode("notifications", *items.Get(NotificationSchedule::ITEM).text).whole);
    auto schedule = NotificationSchedule::InItem(items);
    const auto all = schedule->All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, 1);
    EXPECT_EQ(all[0].status, Service::Status::Delivered);
    EXPECT_EQ(all[0].notification.title, "a\tb\n★");
    EXPECT_EQ(all[0].notification.fireTime, Local("2026-12-23T09:00:30"));
    EXPECT_EQ(all[0].notification.number, 7);
    EXPECT_TRUE(all[0].notification.autoCancel);
    EXPECT_EQ(all[0].notification.largeIcon, "icon_1");
    EXPECT_EQ(all[1].id, -2);
    EXPECT_EQ(all[1].channel, "default channel");
    // Reminder 1 has the earlier time but is already delivered, so the next one to wait for is the
    // second.
    EXPECT_EQ(schedule->NextFireTime(), Local("2026-12-23T10:00:00"));
    // The caller names the fire time it acted on. If the reminder has been moved since, the times
    // differ and the mark is refused, so the new time is not lost.
    EXPECT_FALSE(schedule->MarkDelivered(-2, Local("2026-12-23T10:00:01")));  // not the time it is due at
    EXPECT_TRUE(schedule->MarkDelivered(-2, Local("2026-12-23T10:00:00")));
    // Of two callers that deliver the same reminder, the first gets true and the other learns that
    // it came too late.
    EXPECT_FALSE(schedule->MarkDelivered(-2, Local("2026-12-23T10:00:00")));  // once
}

TEST_F(DesktopNotifications, TheBrowsersScheduleMovesADamagedItemAsideAndLivesInMemoryWhenRefused) {
    std::string why;
    // The header announces one entry, but the line holds nothing except a title for id 5. Without
    // a fire time and the other fields there is no reminder to restore.
    const std::string damaged = "VORTALUX notifications 1 1 0123456789abcdef\nn 5 title\tx\n";
    items.Set(NotificationSchedule::ITEM, damaged, why);
    auto schedule = NotificationSchedule::InItem(items);
    const auto copies = testsupport::DamagedCopies(items, NotificationSchedule::ITEM);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(*items.Get(copies[0]).text, damaged);
    EXPECT_TRUE(schedule->All().empty());  // the entry was not whole

    // A quota of one character refuses every write that follows.
    items.SetQuota(1);
    NotificationSchedule::Entry entry{9, "c", Reminder("kept", "2026-12-24T09:00:00"), Service::Status::Scheduled};
    // False says that the entry was not stored. It is kept in memory all the same, so the caller
    // need not put it again.
    EXPECT_FALSE(schedule->Put(entry));
    EXPECT_TRUE(schedule->Find(9));  // this run still has it
    items.SetQuota(0);
    // Storing the setting writes the whole schedule, and with it entry 9, whose own write had
    // failed.
    schedule->SetSetting("permission", "allowed");
    // A new schedule on the same items, so both answers come from storage and not from the memory
    // of the first.
    EXPECT_EQ(NotificationSchedule::InItem(items)->Find(9)->notification.title, "kept");
    EXPECT_EQ(NotificationSchedule::InItem(items)->Setting("permission"), "allowed");
}

// The changes between BeginChanges and EndChanges reach the file as one: another program
// sees the schedule as it was until the end, then all of them; pairs nest, and a schedule
// closed inside a pair writes what it holds.
TEST(ScheduleChanges, AreWrittenTogetherAtTheirEnd) {
    testsupport::TempDir dir;
    auto game = NotificationSchedule::Open(dir.path());
    ASSERT_TRUE(game);
    // A second connection to the same file, kept open to the end, which sees what the first one
    // has really written.
    auto other = NotificationSchedule::OpenExisting(dir.path());
    ASSERT_TRUE(other);
    auto entry = [](int id) {
        return NotificationSchedule::Entry{id, "default_channel", Reminder("Come back", "2026-12-26T09:00:00"),
                                           NotificationSchedule::Status::Scheduled};
    };
    ASSERT_TRUE(game->Put(entry(1)));
    ASSERT_EQ(other->All().size(), 1u);

    game->BeginChanges();
    ASSERT_TRUE(game->Put(entry(2)));
    game->BeginChanges();
    ASSERT_TRUE(game->Remove(1));
    ASSERT_TRUE(game->Put(entry(3)));
    // Ends the inner pair only. It reports success, but the outer pair is still open, so nothing
    // may become visible to the other program yet.
    EXPECT_TRUE(game->EndChanges());
    game->SetSetting("permission", "allowed");
    // Entry 1 is removed and 2 and 3 are added, so the game counts two, while the other program
    // still sees just entry 1.
    EXPECT_EQ(game->All().size(), 2u);  // the game reads its own changes
    ASSERT_EQ(other->All().size(), 1u) << "another program saw a change before the end";
    EXPECT_TRUE(other->Find(1));
    // Settings belong to the same group of changes as the entries.
    EXPECT_FALSE(other->Setting("permission"));
    // The outermost end writes the removal, both new entries and the setting in one step.
    EXPECT_TRUE(game->EndChanges());
    EXPECT_FALSE(other->Find(1));
    EXPECT_TRUE(other->Find(2));
    EXPECT_TRUE(other->Find(3));
    EXPECT_EQ(other->Setting("permission"), "allowed");

    game->BeginChanges();
    ASSERT_TRUE(game->Put(entry(4)));
    // No EndChanges was called: closing the schedule has to write entry 4, or a program that ends
    // inside a pair would lose it.
    game.reset();
    EXPECT_TRUE(other->Find(4));
}
