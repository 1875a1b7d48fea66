// Helpers for the platform tests: a scratch folder and reading JSON lines back.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace platform_test {

namespace fs = std::filesystem;

/// A fresh scratch folder.
class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("platform") {}
};

/// The file's lines (without line breaks); empty when it does not exist.
inline std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

}  // namespace platform_test
