// The frame report the benchmarks read: asked for by the environment only, one line per
// frame, and a file that cannot be written said so instead of passing for a report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/FrameReport.h"

namespace {

namespace fs = std::filesystem;
using app::FrameReport;

// Tests how a frame report is asked for, written and refused. FromEnvironment gives a report only
// if the variable names a file; a report made directly collects one Note per frame, and Write then
// puts them all into the file or returns false with an error. The fixture supplies a scratch
// folder and clears the variable afterwards, since the environment belongs to the whole process.
class FrameReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("popfill-frame-report-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        unsetenv(FrameReport::kEnvironmentVariable);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(FrameReportTest, OnlyAFileNamedInTheEnvironmentAsksForOne) {
    unsetenv(FrameReport::kEnvironmentVariable);
    EXPECT_EQ(FrameReport::FromEnvironment(), nullptr);
    // The final 1 lets setenv replace a value already there; an empty one must count as not set.
    setenv(FrameReport::kEnvironmentVariable, "", 1);
    EXPECT_EQ(FrameReport::FromEnvironment(), nullptr);
    setenv(FrameReport::kEnvironmentVariable, (dir / "r.txt").c_str(), 1);
    EXPECT_NE(FrameReport::FromEnvironment(), nullptr);
}

TEST_F(FrameReportTest, EachFrameIsALineOfItsTimeAndWhetherAHoldWasOn) {
    FrameReport report(dir / "r.txt");
    const std::vector<bool> holds = {false, true, true, false};
    for (bool h : holds) report.Note(h);
    std::string error;
    ASSERT_TRUE(report.Write(error)) << error;

    std::ifstream in(dir / "r.txt");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line[0], '#');
    long long previous = 0;
    std::size_t n = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long long ns = 0;
        int hold = -1;
        ASSERT_TRUE(fields >> ns >> hold) << line;
        // This guards the index below and also catches a line too many; the count after the loop
        // catches one too few.
        ASSERT_LT(n, holds.size());
        EXPECT_EQ(hold, holds[n] ? 1 : 0) << "frame " << n;
        EXPECT_GE(ns, previous) << "frame " << n;  // one clock, never going back
        previous = ns;
        ++n;
    }
    EXPECT_EQ(n, holds.size());
}

TEST_F(FrameReportTest, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
    // A missing parent folder makes the write fail for every user, even one whom file permissions
    // would not stop.
    const fs::path file = dir / "no-such-folder" / "r.txt";
    FrameReport report(file);
    report.Note(true);
    std::string error;
    EXPECT_FALSE(report.Write(error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

}  // namespace
