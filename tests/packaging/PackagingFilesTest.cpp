// The files an install carries besides the game: the man page against --help, the icons
// against the picture they are made from, the desktop entry and AppStream metainfo, and the
// version each of them names against the build's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/CommandLine.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Compares packaging files in the source tree with what the program itself reports, its help text
// and version, and with the verdict of outside tools. Plain text checks go through ReadFile; tools
// run through RunCommand after Have has found them, and a missing tool skips its test or just that
// step. The tests share only the constants below, so they can run in any order.
const fs::path kRoot = POPFILL_SOURCE_DIR;
const fs::path kPackaging = kRoot / "packaging";
const std::string kAppId = "io.github.popfill.Popfill";

// A file that cannot be opened reads as an empty string, so the caller's check on the content is
// what fails.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr together
};

RunResult RunCommand(const std::string& cmd) {
    RunResult result;
    FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) result.output += buf.data();
    // pclose returns a wait status, not an exit code, so it must be unpacked. A command that did
    // not exit normally gives -1, the same as a pipe that never opened.
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

bool Have(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

/// The flags listed by --help: every "--name" that starts an option line.
std::set<std::string> HelpFlags() {
    std::set<std::string> flags;
    std::istringstream in(app::HelpText());
    // Indentation is required and the flag must come first: "  --data-dir DIR" gives "--data-dir",
    // while a flag mentioned later in a line is ignored.
    static const std::regex kOption(R"(^\s+(--[a-z][a-z0-9-]*))");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, kOption)) flags.insert(m[1]);
    }
    return flags;
}

/// The flags the man page's OPTIONS section has an entry for: the bold name on the line after
/// each .TP ("\-\-data\-dir" reads as "--data-dir").
std::set<std::string> ManPageFlags(const std::string& page) {
    std::set<std::string> flags;
    // The section must exist, or substr throws; the caller asserts this first. The leading newline
    // ties the match to the start of a line.
    const auto begin = page.find("\n.SH OPTIONS");
    // Searching from begin + 1 steps past the OPTIONS heading itself. If no section follows, end
    // is npos and the count still reaches the end of the page.
    const auto end = page.find("\n.SH ", begin + 1);
    std::istringstream in(page.substr(begin, end - begin));
    static const std::regex kEntry(R"(^\.BI? ((\\-)+[a-z0-9\\-]+))");
    bool afterTp = false;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (afterTp && std::regex_search(line, m, kEntry))
            flags.insert(std::regex_replace(std::string(m[1]), std::regex(R"(\\-)"), "-"));
        // Set after the match, so a .TP affects only the very next line.
        afterTp = line == ".TP";
    }
    return flags;
}

TEST(PackagingFilesTest, EveryFlagOfTheHelpHasAManPageEntryAndNoOtherOne) {
    const std::set<std::string> help = HelpFlags();
    // Guards against a help format the regex no longer matches: an empty set would let the first
    // loop pass without checking anything.
    ASSERT_GE(help.size(), 10u) << app::HelpText();
    const std::string page = ReadFile(kPackaging / "popfill.6.in");
    ASSERT_NE(page.find("\n.SH OPTIONS"), std::string::npos);
    const std::set<std::string> documented = ManPageFlags(page);
    for (const std::string& flag : help)
        EXPECT_TRUE(documented.count(flag)) << flag << " is in --help but not in the man page";
    for (const std::string& flag : documented)
        EXPECT_TRUE(help.count(flag)) << flag << " is in the man page but not in --help";
}

TEST(PackagingFilesTest, TheManPageRendersWithoutWarnings) {
    if (!Have("groff")) GTEST_SKIP() << "groff not installed";
    RunResult r =
        RunCommand("groff -wall -man -Tutf8 -z '" + (kPackaging / "popfill.6.in").string() + "'");
    EXPECT_EQ(r.status, 0);
    // Formatted output is suppressed by -z, so what remains is diagnostics, which groff can print
    // while still exiting with 0.
    EXPECT_EQ(r.output, "") << "groff warnings";
}

TEST(PackagingFilesTest, TheIconsShowTheFirstPicture) {
    if (!Have("python3")) GTEST_SKIP() << "python3 not installed";
    RunResult r =
        RunCommand("python3 '" + (kRoot / "tools" / "make_icons.py").string() + "' --check");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(PackagingFilesTest, TheDesktopEntryAndTheMetainfoValidateAndNameEachOther) {
    const fs::path desktop = kPackaging / (kAppId + ".desktop");
    const fs::path metainfo = kPackaging / (kAppId + ".metainfo.xml");
    const std::string xml = ReadFile(metainfo);
    EXPECT_THAT(xml, HasSubstr("<id>" + kAppId + "</id>"));
    // The closing "<" ends the id right after ".desktop", so a longer name does not match.
    EXPECT_THAT(xml, HasSubstr("<launchable type=\"desktop-id\">" + kAppId + ".desktop<"));
    EXPECT_THAT(ReadFile(desktop), HasSubstr("\nIcon=popfill\n"));
    EXPECT_TRUE(fs::exists(kPackaging / "icons/hicolor/scalable/apps/popfill.svg"));

    if (Have("desktop-file-validate")) {
        RunResult r = RunCommand("desktop-file-validate '" + desktop.string() + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, "");
    }
    if (Have("appstreamcli")) {
        RunResult r = RunCommand("appstreamcli validate --no-net '" + metainfo.string() + "'");
        EXPECT_EQ(r.status, 0) << r.output;
    }
}

TEST(PackagingFilesTest, TheMetainfoAndTheChangelogNameThisVersion) {
    // The newest entry comes first in both.
    std::smatch m;
    const std::string xml = ReadFile(kPackaging / (kAppId + ".metainfo.xml"));
    // The raw string needs the "re" delimiter because the pattern itself contains )". The search
    // stops at the first match, the topmost release.
    ASSERT_TRUE(std::regex_search(xml, m, std::regex(R"re(<release version="([^"]+)")re")));
    EXPECT_EQ(m[1], POPFILL_VERSION) << "add a <release> for the new version";
    // Kept in a named variable because m points into the searched text.
    const std::string changelog = ReadFile(kPackaging / "changelog");
    ASSERT_TRUE(std::regex_search(changelog, m, std::regex(R"re(^popfill \(([^)]+)\))re")));
    EXPECT_EQ(m[1], POPFILL_VERSION) << "add a changelog entry for the new version";
}

}  // namespace
