// The game as installed software: the install rules staged into a temporary DESTDIR, the
// installed program run from elsewhere, the desktop's validators on the installed files, the
// man page against --help, and the .deb CPack builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Resources.h"
#include "game/BuildSettings.h"

using testsupport::PngSize;
using testsupport::ReadFile;
using testsupport::Quote;

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::vector<int> IconSizes() {
    std::vector<int> sizes;
    std::istringstream words(VORTALUX_ICON_SIZES);
    for (int n; words >> n;) sizes.push_back(n);
    return sizes;
}

// The build folder's install rules, staged under /usr in a temporary DESTDIR.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        stage = new TempDir;
        const auto r = testsupport::Run("DESTDIR=" + Quote(stage->str()) + " " + Quote(VORTALUX_CMAKE) + " --install " +
                           Quote(VORTALUX_BUILD_FOLDER) + " --prefix /usr");
        installStatus = r.status;
        installOutput = r.out + r.err;
    }
    static void TearDownTestSuite() {
        delete stage;
        stage = nullptr;
    }
    void SetUp() override { ASSERT_EQ(installStatus, 0) << installOutput; }

    static fs::path Usr() { return stage->path() / "usr"; }

    // A headless start of `program` from the folder `cwd`, its picture written to shot.png
    // there (a path relative to that folder); the picture's bytes.
    static std::string Screenshot(const fs::path& program, const fs::path& cwd) {
        TempDir data, cache;
        const auto r = testsupport::Run("cd " + Quote(cwd.string()) + " && " + Quote(program.string()) +
                           " --headless --frames 2 --seed 7 --now 2026-12-23T09:00:00Z --data-dir " +
                           Quote(data.str()) + " --cache-dir " + Quote(cache.str()) + " --screenshot shot.png");
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(cwd / "shot.png");
    }

    static TempDir* stage;
    static int installStatus;
    static std::string installOutput;
};

TempDir* Installed::stage = nullptr;
int Installed::installStatus = -1;
std::string Installed::installOutput;

}  // namespace

TEST_F(Installed, EveryFileLandsInItsPlace) {
    const fs::path share = Usr() / "share";
    for (const fs::path& p : {Usr() / "games" / "vortalux", Usr() / "games" / "vortalux-sim"}) {
        EXPECT_TRUE(fs::is_regular_file(p)) << p;
        EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_exec, fs::perms::none) << p;
    }
    EXPECT_FALSE(fs::exists(Usr() / "bin"));
    for (const char* resource : {"Images/item_3.svg", "Images/slices.txt", "Sounds/win.wav", "Icons/icon_0.svg",
                                 "Fonts/Exo2-Bold.woff2", "Fonts/Titania-Regular.woff2", "Fonts/OFL-Exo2.txt",
                                 "Fonts/OFL-CinzelDecorative.txt"})
        EXPECT_TRUE(fs::is_regular_file(share / "vortalux" / resource)) << resource;
    // Each face's licence lies beside it, as the npm package gave it.
    EXPECT_NE(ReadFile(share / "vortalux" / "Fonts" / "OFL-Exo2.txt").find("Exo 2 Project Authors"), std::string::npos);
    EXPECT_NE(ReadFile(share / "vortalux" / "Fonts" / "OFL-CinzelDecorative.txt").find("Reserved Font Name 'Cinzel'"),
              std::string::npos);
    for (const char* licence : {"OFL-Exo2.txt", "OFL-CinzelDecorative.txt"})
        EXPECT_NE(ReadFile(share / "vortalux" / "Fonts" / licence).find("SIL OPEN FONT LICENSE Version 1.1"),
                  std::string::npos) << licence;
    EXPECT_TRUE(fs::is_regular_file(share / "lintian" / "overrides" / "vortalux"));
    EXPECT_FALSE(fs::exists(share / "vortalux" / "Images" / "README.md"));
    const std::string appId = game::build::APP_ID;
    EXPECT_TRUE(fs::is_regular_file(share / "applications" / (appId + ".desktop")));
    EXPECT_TRUE(fs::is_regular_file(share / "metainfo" / (appId + ".metainfo.xml")));
    EXPECT_TRUE(fs::is_regular_file(share / "man" / "man6" / "vortalux.6.gz"));
    EXPECT_TRUE(fs::is_regular_file(share / "man" / "man6" / "vortalux-sim.6.gz"));
    EXPECT_EQ(ReadFile(share / "icons" / "hicolor" / "scalable" / "apps" / "vortalux.svg"),
              ReadFile(fs::path(VORTALUX_SOURCE_DIR) / "resources" / "Icons" / "vortalux.svg"));
    ASSERT_FALSE(IconSizes().empty());
    for (int size : IconSizes()) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const auto [w, h] = PngSize(ReadFile(share / "icons" / "hicolor" / folder / "apps" / "vortalux.png"));
        EXPECT_EQ(w, uint32_t(size)) << folder;
        EXPECT_EQ(h, uint32_t(size)) << folder;
    }
}

TEST_F(Installed, TheInstalledProgramDrawsWhatTheBuildFolderDrawsFromAnyFolder) {
    TempDir buildRunFolder, installedRunFolder;
    const std::string fromBuild = Screenshot(VORTALUX_BINARY, buildRunFolder.path());
    ASSERT_GT(fromBuild.size(), 1000u);
    EXPECT_EQ(Screenshot(Usr() / "games" / "vortalux", installedRunFolder.path()), fromBuild);

    // It plays its own installed pictures, not the checkout's: without the installed
    // background the picture changes.
    TempDir otherFolder;
    const fs::path background = Usr() / "share" / "vortalux" / "Images" / "bg.svg";
    const std::string kept = ReadFile(background);
    fs::remove(background);
    EXPECT_NE(Screenshot(Usr() / "games" / "vortalux", otherFolder.path()), fromBuild);
    std::ofstream(background, std::ios::binary) << kept;

    // The installed tree moved as a whole still plays.
    const fs::path moved = stage->path() / "opt" / "vortalux";
    fs::create_directories(moved.parent_path());
    fs::rename(Usr(), moved);
    TempDir movedRunFolder;
    const std::string fromMoved = Screenshot(moved / "games" / "vortalux", movedRunFolder.path());
    fs::rename(moved, Usr());
    EXPECT_EQ(fromMoved, fromBuild);
}

// A program that finds none of its resources says so in one line and exits with status 1,
// drawing nothing, instead of playing a blank screen.
TEST_F(Installed, WithoutItsResourcesTheProgramSaysSoInOneLineAndStops) {
    TempDir alone, data, cache;
    const fs::path program = alone.path() / "games" / "vortalux";
    fs::create_directories(program.parent_path());
    fs::copy_file(Usr() / "games" / "vortalux", program);
    fs::permissions(program, fs::perms::owner_all);
    const std::string args = " --headless --frames 2 --data-dir " + Quote(data.str()) + " --cache-dir " +
                             Quote(cache.str()) + " --screenshot " + Quote((alone.path() / "shot.png").string());
    struct Case {
        const char* what;
        std::string environment;
        const char* says;
    };
    std::vector<Case> cases = {
        {"a resource folder named that holds none", "VORTALUX_RESOURCES=" + Quote(alone.str()) + " ",
         "holds none of the game's resources"},
    };
    // Alone, it looks beside itself and under the prefix it was built for: where the game is
    // installed under that prefix on this machine, it would play that one.
    if (!engine::Resources::IsResourceFolder(engine::Resources::InstallFolder()))
        cases.push_back({"the program copied alone", "", "the game's resources are not installed"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = testsupport::Run(c.environment + Quote(program.string()) + args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(alone.path() / "shot.png"));
        EXPECT_FALSE(fs::exists(data.path() / "prefs.sqlite3"));
    }
}

TEST_F(Installed, TheDesktopsValidatorsAcceptTheEntryAndTheMetadata) {
    const std::string appId = game::build::APP_ID;
    const fs::path desktop = Usr() / "share" / "applications" / (appId + ".desktop");
    const fs::path metainfo = Usr() / "share" / "metainfo" / (appId + ".metainfo.xml");
    auto entry = testsupport::Run("desktop-file-validate " + Quote(desktop.string()));
    EXPECT_EQ(entry.status, 0) << entry.out << entry.err;
    EXPECT_EQ(entry.out + entry.err, "");
    auto meta = testsupport::Run("appstreamcli validate --no-net --pedantic " + Quote(metainfo.string()));
    EXPECT_EQ(meta.status, 0) << meta.out << meta.err;

    // The entry starts an installed program and shows an installed icon; the metadata names
    // the entry, the version and captioned screenshots.
    const std::string text = ReadFile(desktop);
    EXPECT_NE(text.find("\nExec=vortalux\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_regular_file(Usr() / "games" / "vortalux"));
    std::smatch icon;
    ASSERT_TRUE(std::regex_search(text, icon, std::regex("\nIcon=([^\n]+)\n"))) << text;
    EXPECT_TRUE(fs::is_regular_file(Usr() / "share" / "icons" / "hicolor" / "scalable" / "apps" / (icon[1].str() + ".svg")));
    const std::string xml = ReadFile(metainfo);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + appId + ".desktop</launchable>"), std::string::npos);
    const std::string version = testsupport::Run(std::string(VORTALUX_BINARY) + " --version").out;
    ASSERT_EQ(version.rfind("VORTALUX ", 0), 0u) << version;
    EXPECT_NE(xml.find("<release version=\"" + version.substr(9, version.size() - 10) + "\""), std::string::npos);
    // Without addresses set, the metadata names no web page and no screenshots, rather than
    // a host that is not the game's.
    EXPECT_EQ(xml.find("<url"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<screenshots>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find(".example"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<project_license>MIT</project_license>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<content_attribute id=\"money-gambling\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<content_attribute id=\"money-advertising\">"), std::string::npos) << xml;
    // The window's class is the program's name, SDL's default: the entry ties it to itself.
    EXPECT_NE(text.find("\nStartupWMClass=vortalux\n"), std::string::npos) << text;
}

// With the addresses set, the metadata names the page and the captioned screenshots, each one
// of the pictures of docs/ (the ones the web page publishes), and still validates.
TEST(Metainfo, WithItsAddressesSetNamesThePageAndTheScreenshots) {
    TempDir dir;
    const fs::path xml = dir.path() / "vortalux.metainfo.xml";
    const auto made = testsupport::Run(
        Quote(VORTALUX_CMAKE) + " -DTEMPLATE=" + Quote(std::string(VORTALUX_SOURCE_DIR) + "/desktop/vortalux.metainfo.xml.in") +
        " -DOUTPUT=" + Quote(xml.string()) + " -DAPP_ID=" + game::build::APP_ID +
        " -DVERSION=1.2.1 -DRELEASE_DATE=2026-12-25 -DHOMEPAGE=https://games.test/vortalux"
        " -DSCREENSHOT_URL=https://games.test/vortalux/shots -P " +
        Quote(std::string(VORTALUX_SOURCE_DIR) + "/cmake/WriteMetainfo.cmake"));
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    auto meta = testsupport::Run("appstreamcli validate --no-net --pedantic " + Quote(xml.string()));
    EXPECT_EQ(meta.status, 0) << meta.out << meta.err;
    const std::string text = ReadFile(xml);
    EXPECT_NE(text.find("<url type=\"homepage\">https://games.test/vortalux</url>"), std::string::npos) << text;
    const std::regex caption("<caption>[^<]+</caption>");
    EXPECT_GE(std::distance(std::sregex_iterator(text.begin(), text.end(), caption), std::sregex_iterator()), 3);
    const std::regex image("<image>https://games.test/vortalux/shots/([^/<]+)</image>");
    int images = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), image); it != std::sregex_iterator(); ++it, ++images)
        EXPECT_TRUE(fs::is_regular_file(fs::path(VORTALUX_SOURCE_DIR) / "docs" / (*it)[1].str())) << (*it)[1];
    EXPECT_GE(images, 3);

    // An address that would break the file is refused.
    const auto refused = testsupport::Run(
        Quote(VORTALUX_CMAKE) + " -DTEMPLATE=" + Quote(std::string(VORTALUX_SOURCE_DIR) + "/desktop/vortalux.metainfo.xml.in") +
        " -DOUTPUT=" + Quote((dir.path() / "bad.xml").string()) + " -DAPP_ID=x -DVERSION=1 -DRELEASE_DATE=2026-12-25" +
        " '-DHOMEPAGE=https://games.test/</url>' -P " + Quote(std::string(VORTALUX_SOURCE_DIR) + "/cmake/WriteMetainfo.cmake"));
    EXPECT_NE(refused.status, 0);
    EXPECT_FALSE(fs::exists(dir.path() / "bad.xml"));
}

// Each man page says what its program's --help says: every option with its value and words
// (and the game's keys in the window), and no option --help lacks; it is made from --help at
// build time.
TEST(ManPage, SaysWhatHelpSaysAndNoMore) {
    struct Page {
        const char* program;
        const char* name;
        size_t leastLength;
        int leastPieces;
        size_t leastOptions;
    };
    const Page pages[] = {{VORTALUX_BINARY, "vortalux", 2000, 60, 20}, {VORTALUX_SIM_BINARY, "vortalux-sim", 1500, 50, 11}};
    for (const Page& p : pages) {
        SCOPED_TRACE(p.name);
        const auto help = testsupport::Run(Quote(p.program) + " --help");
        ASSERT_EQ(help.status, 0);
        const std::string file = std::string(VORTALUX_BUILD_FOLDER) + "/desktop/" + p.name + ".6";
        // As a reader sees it: formatted, without hyphenation, bold or underlining.
        const auto formatted = testsupport::Run("groff -man -ww -Tascii -rHY=0 -P-cbou " + Quote(file));
        ASSERT_EQ(formatted.status, 0) << formatted.err;
        EXPECT_EQ(formatted.err, "");  // no warning of the formatter
        auto words = [](const std::string& text) { return std::regex_replace(text, std::regex(R"(\s+)"), " "); };
        const std::string page = words(formatted.out);
        ASSERT_GT(page.size(), p.leastLength);

        // Each piece of each line of --help (pieces are parted by two spaces or more) is in the
        // page, as an ASCII terminal draws it (an em dash as "--"); a heading of --help's is the
        // page's section, in capitals.
        std::istringstream lines(help.out);
        int pieces = 0;
        bool inUsage = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("usage:", 0) == 0) inUsage = true;
            else if (line.empty() || line[0] != ' ') inUsage = false;
            if (inUsage) continue;
            line = std::regex_replace(line, std::regex("\u2014"), "--");
            const std::regex piece(R"(\S+(?: \S+)*)");  // words parted by single spaces
            for (auto it = std::sregex_iterator(line.begin(), line.end(), piece); it != std::sregex_iterator(); ++it) {
                std::string upper = it->str();
                std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
                const bool heading = line[0] != ' ' && it->str().find(' ') == std::string::npos;
                const bool found = page.find(it->str()) != std::string::npos ||
                                   (heading && page.find(" " + upper + " ") != std::string::npos);
                EXPECT_TRUE(found) << "not in the man page: " << it->str();
                ++pieces;
            }
        }
        EXPECT_GE(pieces, p.leastPieces);

        auto options = [](const std::string& text) {
            std::set<std::string> found;
            const std::regex option("--[a-z][a-z-]*");
            for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
                found.insert(it->str());
            return found;
        };
        const std::set<std::string> inHelp = options(help.out), inPage = options(page);
        EXPECT_GE(inHelp.size(), p.leastOptions);
        EXPECT_EQ(inPage, inHelp);
        const std::string version = testsupport::Run(std::string(VORTALUX_BINARY) + " --version").out;
        EXPECT_NE(ReadFile(file).find("\"" + version.substr(0, version.size() - 1) + "\""), std::string::npos) << version;
        // What a man page is expected to say beyond --help.
        for (const char* section : {"ENVIRONMENT", "FILES", "EXIT STATUS", "SEE ALSO"})
            EXPECT_NE(formatted.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
    }
    // The game's keys are a section of their own, whose first words are not its title again.
    const auto game = testsupport::Run("groff -man -ww -Tascii -rHY=0 -P-cbou " +
                                       Quote(std::string(VORTALUX_BUILD_FOLDER) + "/desktop/vortalux.6"));
    EXPECT_EQ(game.out.find("IN THE WINDOW"), std::string::npos);
    EXPECT_NE(game.out.find("VORTALUX_RESOURCES"), std::string::npos);
}

namespace {

// The .deb CPack makes of this build folder, in `out`; empty when it made none.
fs::path MakePackage(const TempDir& out, std::string& output) {
    const auto made = testsupport::Run(Quote(VORTALUX_CPACK) + " -G DEB --config " +
                          Quote(std::string(VORTALUX_BUILD_FOLDER) + "/CPackConfig.cmake") + " -B " + Quote(out.str()));
    output = made.out + made.err;
    if (made.status != 0) return {};
    for (const auto& e : fs::directory_iterator(out.path()))
        if (e.path().extension() == ".deb") return e.path();
    return {};
}

// One .deb of this build folder, for the tests that only read it.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out = new TempDir;
        deb = MakePackage(*out, output);
    }
    static void TearDownTestSuite() {
        delete out;
        out = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(deb.empty()) << output; }

    // The package's files, unpacked into a folder of this test's.
    fs::path Unpacked() {
        const fs::path root = unpacked.path() / "root";
        if (!fs::exists(root)) {
            const auto r = testsupport::Run("dpkg-deb -x " + Quote(deb.string()) + " " + Quote(root.string()));
            EXPECT_EQ(r.status, 0) << r.err;
        }
        return root;
    }

    static TempDir* out;
    static fs::path deb;
    static std::string output;
    TempDir unpacked;
};

TempDir* Package::out = nullptr;
fs::path Package::deb;
std::string Package::output;

}  // namespace

// The package: its files, its relations, and a dependency for every library the programs link.
TEST_F(Package, HoldsTheInstalledFilesAndDependsOnTheLinkedLibrariesPackages) {

    const auto info = testsupport::Run("dpkg-deb --info " + Quote(deb.string()));
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string version = testsupport::Run(std::string(VORTALUX_BINARY) + " --version").out;
    EXPECT_NE(info.out.find(" Package: vortalux\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(" Version: " + version.substr(9)), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(" Section: games\n"), std::string::npos) << info.out;
    std::smatch dependsLine;
    ASSERT_TRUE(std::regex_search(info.out, dependsLine, std::regex(" Depends: ([^\n]+)\n"))) << info.out;
    std::set<std::string> depends;
    const std::string list = dependsLine[1].str();
    const std::regex name("(^|, )([a-z0-9][a-z0-9.+-]*)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), name); it != std::sregex_iterator(); ++it)
        depends.insert((*it)[2].str());
    for (const char* font : {"fonts-dseg", "fonts-dejavu-core"}) EXPECT_TRUE(depends.count(font)) << font << ": " << list;
    // The CA store for the promotion's HTTPS requests and xdg-open for links, which the
    // libraries themselves only recommend; a notification daemon for the reminders.
    EXPECT_NE(info.out.find(" Recommends: ca-certificates, xdg-utils\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(" Suggests: notification-daemon\n"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find(".example"), std::string::npos) << info.out;

    // The package that holds a library file is one the .deb depends on.
    auto ExpectDependsOnOwner = [&](const std::string& soname, const fs::path& path) {
        // Debian 12 has /lib merged into /usr/lib; dpkg knows each file under one of the two.
        auto owner = testsupport::Run("dpkg -S " + Quote(path.string()) + " 2>/dev/null || dpkg -S " +
                         Quote(("/usr" / path.relative_path()).string()) + " 2>/dev/null || dpkg -S " +
                         Quote(fs::canonical(path).string()));
        ASSERT_EQ(owner.status, 0) << soname << ": " << owner.err;
        const std::string package = owner.out.substr(0, owner.out.find_first_of(":"));
        EXPECT_TRUE(depends.count(package)) << soname << " comes from " << package << ", not in " << list;
    };
    // Every library the game links directly comes from a package the .deb depends on.
    const auto linked = testsupport::Run("ldd " + Quote(VORTALUX_BINARY));
    ASSERT_EQ(linked.status, 0) << linked.err;
    const auto needed = testsupport::Run("readelf -d " + Quote(VORTALUX_BINARY));
    const std::regex neededLib(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    int checked = 0;
    for (auto it = std::sregex_iterator(needed.out.begin(), needed.out.end(), neededLib); it != std::sregex_iterator(); ++it) {
        const std::string soname = (*it)[1].str();
        std::smatch where;
        ASSERT_TRUE(std::regex_search(linked.out, where, std::regex(std::regex_replace(soname, std::regex(R"([.+])"), R"(\$&)") +
                                                                     R"( => (\S+))")))
            << soname;
        ExpectDependsOnOwner(soname, where[1].str());
        ++checked;
    }
    EXPECT_GE(checked, 8);
    // And so does every library it loads at its first use, as the loader finds it.
    const auto cache = testsupport::Run("ldconfig -p");
    std::istringstream runtime(VORTALUX_RUNTIME_SONAMES);
    int loadedLater = 0;
    for (std::string soname; runtime >> soname; ++loadedLater) {
        std::smatch where;
        ASSERT_TRUE(std::regex_search(cache.out, where, std::regex("\\s" + std::regex_replace(soname, std::regex(R"([.+])"), R"(\$&)") +
                                                                   R"( \([^)]*\) => (\S+))")))
            << soname << " is not in the loader's cache";
        ExpectDependsOnOwner(soname, where[1].str());
    }
    EXPECT_EQ(loadedLater, 3) << "the mixer, libcurl and libnotify: " << VORTALUX_RUNTIME_SONAMES;

    const auto contents = testsupport::Run("dpkg-deb --contents " + Quote(deb.string()));
    ASSERT_EQ(contents.status, 0) << contents.err;
    const std::string appId = game::build::APP_ID;
    for (const std::string& file :
         {std::string("./usr/games/vortalux"), std::string("./usr/games/vortalux-sim"),
          std::string("./usr/share/vortalux/Images/machine.svg"), std::string("./usr/share/vortalux/Fonts/Exo2-Bold.woff2"),
          "./usr/share/applications/" + appId + ".desktop", "./usr/share/metainfo/" + appId + ".metainfo.xml",
          std::string("./usr/share/icons/hicolor/scalable/apps/vortalux.svg"),
          std::string("./usr/share/icons/hicolor/48x48/apps/vortalux.png"),
          std::string("./usr/share/man/man6/vortalux.6.gz"), std::string("./usr/share/man/man6/vortalux-sim.6.gz"),
          std::string("./usr/share/doc/vortalux/copyright"), std::string("./usr/share/doc/vortalux/changelog.gz"),
          std::string("./usr/share/vortalux/Fonts/OFL-Exo2.txt"), std::string("./usr/share/lintian/overrides/vortalux")})
        EXPECT_NE(contents.out.find(" " + file + "\n"), std::string::npos) << file;
    EXPECT_EQ(contents.out.find("/build/"), std::string::npos);
    EXPECT_EQ(contents.out.find("_tests"), std::string::npos);
    EXPECT_EQ(contents.out.find("./usr/bin/"), std::string::npos);
}

// The copyright file in Debian's machine-readable form covers the game (MIT) and each font
// (OFL-1.1, the title face named as what it is); the changelog is CHANGELOG.md's versions in
// Debian's form.
TEST_F(Package, SaysItsLicencesAndItsChanges) {
    const fs::path doc = Unpacked() / "usr" / "share" / "doc" / "vortalux";
    const std::string copyright = ReadFile(doc / "copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    EXPECT_EQ(copyright, ReadFile(fs::path(VORTALUX_SOURCE_DIR) / "desktop" / "copyright"));
    for (const char* says : {"Files: *\nCopyright: 2026 The VORTALUX developers\nLicense: Expat\n",
                             "Files: resources/Fonts/Exo2-Bold.woff2", "Files: resources/Fonts/Titania-Regular.woff2",
                             "Cinzel Decorative Bold", "@fontsource/cinzel-decorative 5.3.0", "@fontsource/exo-2 5.3.0",
                             "\nLicense: OFL-1.1\n This Font Software is licensed under the SIL Open Font License, Version 1.1.", "\nLicense: Expat\n Permission is hereby granted"})
        EXPECT_NE(copyright.find(says), std::string::npos) << says;
    EXPECT_NE(ReadFile(fs::path(VORTALUX_SOURCE_DIR) / "LICENSE").find("Copyright (c) 2026 The VORTALUX developers"),
              std::string::npos);

    const auto parsed = testsupport::Run("zcat " + Quote((doc / "changelog.gz").string()) + " > " +
                                         Quote((unpacked.path() / "changelog").string()) + " && dpkg-parsechangelog -l " +
                                         Quote((unpacked.path() / "changelog").string()) + " -S Version");
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    const std::string version = testsupport::Run(std::string(VORTALUX_BINARY) + " --version").out;
    EXPECT_EQ("VORTALUX " + parsed.out, version);
    const std::string markdown = ReadFile(fs::path(VORTALUX_SOURCE_DIR) / "CHANGELOG.md");
    EXPECT_NE(markdown.find("\n## " + version.substr(9, version.size() - 10) + " ("), std::string::npos);
}

// The installed programs are hardened as Debian builds its own (bound at start, stack
// protector, fortified calls), stripped without the compilers' notes, and hold no path of the
// machine they were built on.
TEST_F(Package, ProgramsAreHardenedStrippedAndFreeOfBuildPaths) {
#ifdef VORTALUX_SANITIZED
    GTEST_SKIP() << "a sanitized build's programs carry the sanitizers' records of the sources; the plain build's package is the one checked";
#endif
    const fs::path build = fs::canonical(VORTALUX_BUILD_FOLDER), source = fs::canonical(VORTALUX_SOURCE_DIR);
    for (const char* name : {"vortalux", "vortalux-sim"}) {
        SCOPED_TRACE(name);
        const fs::path program = Unpacked() / "usr" / "games" / name;
        const auto dynamic = testsupport::Run("readelf -d " + Quote(program.string()));
        ASSERT_EQ(dynamic.status, 0) << dynamic.err;
        EXPECT_NE(dynamic.out.find("BIND_NOW"), std::string::npos) << dynamic.out;
        EXPECT_TRUE(std::regex_search(dynamic.out, std::regex(R"(FLAGS_1\)\s+Flags: NOW)"))) << dynamic.out;
        const auto symbols = testsupport::Run("nm -D " + Quote(program.string()));
        EXPECT_NE(symbols.out.find(" U __stack_chk_fail"), std::string::npos);
        EXPECT_TRUE(std::regex_search(symbols.out, std::regex(R"( U __[a-z]+_chk@)"))) << symbols.out;
        const auto sections = testsupport::Run("readelf -S -W " + Quote(program.string()));
        ASSERT_EQ(sections.status, 0) << sections.err;
        for (const char* left : {" .comment", " .symtab", " .debug_info"})
            EXPECT_EQ(sections.out.find(left), std::string::npos) << left;
        const std::string bytes = ReadFile(program);
        ASSERT_GT(bytes.size(), 10000u);
        for (const fs::path& path : {build, source})
            EXPECT_EQ(bytes.find(path.string()), std::string::npos) << path;
    }
}

// The package is rebuilt byte for byte from the same files: every file has the last commit's
// time, in a fixed order.
TEST_F(Package, IsTheSameEveryTimeItIsMade) {
    TempDir second;
    std::string secondOutput;
    const fs::path again = MakePackage(second, secondOutput);
    ASSERT_FALSE(again.empty()) << secondOutput;
    EXPECT_EQ(ReadFile(again), ReadFile(deb));

    const auto commit = testsupport::Run("git -C " + Quote(VORTALUX_SOURCE_DIR) + " log -1 --format=%ct");
    if (commit.status != 0) GTEST_SKIP() << "no history to take the time from";
    const auto when = testsupport::Run("date -u -d @" + commit.out.substr(0, commit.out.find('\n')) + " '+%F %T'");
    const std::string stamp = when.out.substr(0, when.out.find('\n'));
    const auto listing = testsupport::Run("dpkg-deb --fsys-tarfile " + Quote(deb.string()) + " | tar -tv --full-time --utc");
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::istringstream lines(listing.out);
    int files = 0;
    for (std::string line; std::getline(lines, line); ++files) EXPECT_NE(line.find(" " + stamp + " "), std::string::npos) << line;
    EXPECT_GT(files, 50);
}

// lintian, where it is installed, finds nothing to say: no error, no warning, and every
// remark of its information and pedantic levels either fixed or overridden with a reason.
TEST_F(Package, LintianFindsNothingToSay) {
#ifdef VORTALUX_SANITIZED
    GTEST_SKIP() << "a sanitized build's programs carry the sanitizers' records of the sources; the plain build's package is the one checked";
#endif
    if (testsupport::Run("command -v lintian").status != 0) GTEST_SKIP() << "lintian is not installed";
    const auto r = testsupport::Run("lintian --pedantic --display-info --fail-on error,warning,info,pedantic " + Quote(deb.string()));
    std::string remarks;
    std::istringstream lines(r.out + r.err);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, std::regex("^[EWIPX]: "))) remarks += line + "\n";
    EXPECT_EQ(remarks, "");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Each override gives its reason on the lines before it.
    const std::string overrides = ReadFile(fs::path(VORTALUX_SOURCE_DIR) / "desktop" / "lintian-overrides");
    std::istringstream overrideLines(overrides);
    std::string previous;
    int count = 0;
    for (std::string line; std::getline(overrideLines, line); previous = line) {
        if (line.empty() || line[0] == '#') continue;
        ++count;
        EXPECT_TRUE(previous.rfind("# ", 0) == 0 || previous.rfind("vortalux: ", 0) == 0) << "no reason before " << line;
    }
    EXPECT_GE(count, 1);
}
