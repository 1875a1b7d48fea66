// The log: every line in the file and on standard error starts with its UTC time, and the
// file is rotated to <file>.1 when it would pass its size cap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "support/TempDir.h"

using engine::Logger;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct StampedLine {
    std::chrono::system_clock::time_point when;
    std::string text;
};

/// Splits "2026-03-01T09:30:12.345Z text" into its time (read as UTC) and its text.
std::optional<StampedLine> ParseStamped(const std::string& line) {
    static const std::regex kLine(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.(\d{3})Z (.*)$)");
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) return std::nullopt;
    std::tm tm{};
    tm.tm_year = std::stoi(m[1]) - 1900;
    tm.tm_mon = std::stoi(m[2]) - 1;
    tm.tm_mday = std::stoi(m[3]);
    tm.tm_hour = std::stoi(m[4]);
    tm.tm_min = std::stoi(m[5]);
    tm.tm_sec = std::stoi(m[6]);
    auto when = std::chrono::system_clock::from_time_t(timegm(&tm)) +
                std::chrono::milliseconds(std::stoi(m[7]));
    return StampedLine{when, m[8]};
}

/// Points the log at a scratch file and standard error at a string for one test, and puts
/// both back afterwards (the logger is process-wide).
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { oldCerr_ = std::cerr.rdbuf(cerr_.rdbuf()); }
    void TearDown() override {
        Logger::CloseFile();
        Logger::SetSink({});
        std::cerr.rdbuf(oldCerr_);
    }

    std::vector<std::string> StderrLines() const {
        std::vector<std::string> lines;
        std::istringstream in(cerr_.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testsupport::TempDir dir{"log"};
    fs::path file = dir / "popfill.log";
    fs::path previous = dir / "popfill.log.1";

private:
    std::ostringstream cerr_;
    std::streambuf* oldCerr_ = nullptr;
};

TEST_F(LogTest, EveryLineStartsWithItsUtcTimeInTheFileAndOnStandardError) {
    // A zone far from UTC: a local time in the stamp would be 14 hours off.
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz != nullptr ? oldTz : "";
    setenv("TZ", "<+14>-14", 1);
    tzset();
    std::vector<std::string> sunk;
    Logger::SetSink([&](std::string_view l) { sunk.emplace_back(l); });
    ASSERT_TRUE(Logger::SetFile(file));
    const auto before = std::chrono::system_clock::now();
    engine::Log("level: no star group 3");
    engine::Log("ui: second line");
    const auto after = std::chrono::system_clock::now();
    if (oldTz != nullptr)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    const std::vector<std::string> texts = {"level: no star group 3", "ui: second line"};
    EXPECT_EQ(sunk, texts) << "the sink gets the bare text";
    for (const auto& [where, lines] :
         {std::pair{"file", ReadLines(file)}, std::pair{"stderr", StderrLines()}}) {
        ASSERT_EQ(lines.size(), texts.size()) << where;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto parsed = ParseStamped(lines[i]);
            ASSERT_TRUE(parsed.has_value()) << where << ": " << lines[i];
            EXPECT_EQ(parsed->text, texts[i]) << where;
            // The stamp has milliseconds and truncates them, so it may read up to 1 ms early.
            EXPECT_GE(parsed->when, before - std::chrono::milliseconds(1))
                << where << ": " << lines[i];
            EXPECT_LE(parsed->when, after) << where << ": " << lines[i];
        }
    }
}

TEST_F(LogTest, AFullFileMovesToDotOneReplacingTheOlderOneAndNoLineIsLost) {
    std::ofstream(previous) << "a stale file from long ago\n";
    constexpr std::uintmax_t kCap = 300;
    ASSERT_TRUE(Logger::SetFile(file, kCap));
    Logger::SetEchoToStderr(false);
    constexpr int kLines = 40;  // about 40 bytes each: several rotations
    for (int i = 0; i < kLines; ++i) engine::Log("test: line " + std::to_string(i));
    Logger::SetEchoToStderr(true);

    EXPECT_LE(fs::file_size(file), kCap);
    EXPECT_LE(fs::file_size(previous), kCap);
    std::vector<std::string> lines = ReadLines(previous);
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(HasSubstr("stale"))));
    const std::vector<std::string> current = ReadLines(file);
    ASSERT_FALSE(current.empty());
    lines.insert(lines.end(), current.begin(), current.end());
    // The two files hold the newest lines, whole and in order, up to the very last one.
    ASSERT_GE(lines.size(), 4u);
    const int first = kLines - static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto parsed = ParseStamped(lines[i]);
        ASSERT_TRUE(parsed.has_value()) << lines[i];
        EXPECT_EQ(parsed->text, "test: line " + std::to_string(first + static_cast<int>(i)));
    }
}

TEST_F(LogTest, AFileAlreadyOverTheCapIsRotatedByTheFirstLine) {
    std::ofstream(file) << std::string(500, 'x') << "\n";
    ASSERT_TRUE(Logger::SetFile(file, 300));
    engine::Log("test: after the restart");
    EXPECT_EQ(fs::file_size(previous), 501u);
    const std::vector<std::string> lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("test: after the restart"));
}

TEST_F(LogTest, WhenTheFileCannotBeRotatedItKeepsGrowingAndSaysWhy) {
    fs::create_directories(previous / "in the way");
    ASSERT_TRUE(Logger::SetFile(file, 100));
    for (int i = 0; i < 10; ++i) engine::Log("test: line " + std::to_string(i));

    const std::vector<std::string> lines = ReadLines(file);
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("test: line 0")));
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("test: line 9")));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("log: cannot rename") != std::string::npos;
                            }),
              1)
        << "said once, not at every line";
    EXPECT_THAT(StderrLines(), ::testing::Contains(HasSubstr("log: cannot rename")));
}

}  // namespace
