// The game as installed software: the install rules staged into a temporary DESTDIR, the
// installed program run from elsewhere, the desktop's validators on the installed files, the
// man page against --help, and the .deb CPack builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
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
    for (const fs::path& p : {Usr() / "bin" / "vortalux", Usr() / "bin" / "vortalux-sim"}) {
        EXPECT_TRUE(fs::is_regular_file(p)) << p;
        EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_exec, fs::perms::none) << p;
    }
    for (const char* resource : {"Images/item_3.svg", "Images/slices.txt", "Sounds/win.wav", "Icons/icon_0.svg",
                                 "Fonts/Exo2-Bold.woff2", "Fonts/Titania-Regular.woff2"})
        EXPECT_TRUE(fs::is_regular_file(share / "vortalux" / resource)) << resource;
    EXPECT_FALSE(fs::exists(share / "vortalux" / "Images" / "README.md"));
    const std::string appId = game::build::APP_ID;
    EXPECT_TRUE(fs::is_regular_file(share / "applications" / (appId + ".desktop")));
    EXPECT_TRUE(fs::is_regular_file(share / "metainfo" / (appId + ".metainfo.xml")));
    EXPECT_TRUE(fs::is_regular_file(share / "man" / "man6" / "vortalux.6.gz"));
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
    EXPECT_EQ(Screenshot(Usr() / "bin" / "vortalux", installedRunFolder.path()), fromBuild);

    // It plays its own installed pictures, not the checkout's: without the installed
    // background the picture changes.
    TempDir otherFolder;
    const fs::path background = Usr() / "share" / "vortalux" / "Images" / "bg.svg";
    const std::string kept = ReadFile(background);
    fs::remove(background);
    EXPECT_NE(Screenshot(Usr() / "bin" / "vortalux", otherFolder.path()), fromBuild);
    std::ofstream(background, std::ios::binary) << kept;

    // The installed tree moved as a whole still plays.
    const fs::path moved = stage->path() / "opt" / "vortalux";
    fs::create_directories(moved.parent_path());
    fs::rename(Usr(), moved);
    TempDir movedRunFolder;
    const std::string fromMoved = Screenshot(moved / "bin" / "vortalux", movedRunFolder.path());
    fs::rename(moved, Usr());
    EXPECT_EQ(fromMoved, fromBuild);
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
    EXPECT_TRUE(fs::is_regular_file(Usr() / "bin" / "vortalux"));
    std::smatch icon;
    ASSERT_TRUE(std::regex_search(text, icon, std::regex("\nIcon=([^\n]+)\n"))) << text;
    EXPECT_TRUE(fs::is_regular_file(Usr() / "share" / "icons" / "hicolor" / "scalable" / "apps" / (icon[1].str() + ".svg")));
    const std::string xml = ReadFile(metainfo);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + appId + ".desktop</launchable>"), std::string::npos);
    const std::string version = testsupport::Run(std::string(VORTALUX_BINARY) + " --version").out;
    ASSERT_EQ(version.rfind("VORTALUX ", 0), 0u) << version;
    EXPECT_NE(xml.find("<release version=\"" + version.substr(9, version.size() - 10) + "\""), std::string::npos);
    const std::regex caption("<caption>[^<]+</caption>");
    EXPECT_GE(std::distance(std::sregex_iterator(xml.begin(), xml.end(), caption), std::sregex_iterator()), 3);
    // Each screenshot is one of the pictures of docs/, the ones the web page publishes.
    const std::regex image("<image>[^<]*/([^/<]+)</image>");
    int images = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), image); it != std::sregex_iterator(); ++it, ++images)
        EXPECT_TRUE(fs::is_regular_file(fs::path(VORTALUX_SOURCE_DIR) / "docs" / (*it)[1].str())) << (*it)[1];
    EXPECT_GE(images, 3);
}

// The man page says what --help says: every option with its value and words, the keys in
// the window, and no option --help lacks; it is made from --help at build time.
TEST(ManPage, SaysWhatHelpSaysAndNoMore) {
    const auto help = testsupport::Run(std::string(VORTALUX_BINARY) + " --help");
    ASSERT_EQ(help.status, 0);
    const std::string file = std::string(VORTALUX_BUILD_FOLDER) + "/desktop/vortalux.6";
    // As a reader sees it: formatted, without hyphenation, bold or underlining.
    const auto formatted = testsupport::Run("groff -man -ww -Tascii -rHY=0 -P-cbou " + Quote(file));
    ASSERT_EQ(formatted.status, 0) << formatted.err;
    EXPECT_EQ(formatted.err, "");  // no warning of the formatter
    auto words = [](const std::string& text) { return std::regex_replace(text, std::regex(R"(\s+)"), " "); };
    const std::string page = words(formatted.out);
    ASSERT_GT(page.size(), 2000u);

    // Each piece of each line of --help (pieces are parted by two spaces or more) is in the page.
    std::istringstream lines(help.out);
    int pieces = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("usage:", 0) == 0) continue;
        const std::regex piece(R"(\S+(?: \S+)*)");  // words parted by single spaces
        for (auto it = std::sregex_iterator(line.begin(), line.end(), piece); it != std::sregex_iterator(); ++it) {
            EXPECT_NE(page.find(it->str()), std::string::npos) << "not in the man page: " << it->str();
            ++pieces;
        }
    }
    EXPECT_GE(pieces, 60);

    auto options = [](const std::string& text) {
        std::set<std::string> found;
        const std::regex option("--[a-z][a-z-]*");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
            found.insert(it->str());
        return found;
    };
    const std::set<std::string> inHelp = options(help.out), inPage = options(page);
    EXPECT_GE(inHelp.size(), 20u);
    EXPECT_EQ(inPage, inHelp);
    const std::string version = testsupport::Run(std::string(VORTALUX_BINARY) + " --version").out;
    EXPECT_NE(ReadFile(file).find("\"" + version.substr(0, version.size() - 1) + "\""), std::string::npos) << version;
}

// The package: its files, and a dependency for every library the programs link.
TEST(Package, HoldsTheInstalledFilesAndDependsOnTheLinkedLibrariesPackages) {
    TempDir out;
    const auto made = testsupport::Run(Quote(VORTALUX_CPACK) + " -G DEB --config " +
                          Quote(std::string(VORTALUX_BUILD_FOLDER) + "/CPackConfig.cmake") + " -B " + Quote(out.str()));
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    fs::path deb;
    for (const auto& e : fs::directory_iterator(out.path()))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << made.out;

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
         {std::string("./usr/bin/vortalux"), std::string("./usr/bin/vortalux-sim"),
          std::string("./usr/share/vortalux/Images/machine.svg"), std::string("./usr/share/vortalux/Fonts/Exo2-Bold.woff2"),
          "./usr/share/applications/" + appId + ".desktop", "./usr/share/metainfo/" + appId + ".metainfo.xml",
          std::string("./usr/share/icons/hicolor/scalable/apps/vortalux.svg"),
          std::string("./usr/share/icons/hicolor/48x48/apps/vortalux.png"),
          std::string("./usr/share/man/man6/vortalux.6.gz")})
        EXPECT_NE(contents.out.find(" " + file + "\n"), std::string::npos) << file;
    EXPECT_EQ(contents.out.find("/build/"), std::string::npos);
    EXPECT_EQ(contents.out.find("_tests"), std::string::npos);
}
