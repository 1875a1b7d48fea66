// How the source tree is layered: the engine includes neither the game nor the app, game code
// reaches the platform only through engine headers, and the engine's folders include each
// other without cycles (a cycle means a type lives in the wrong folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSrc = fs::path(POPFILL_SOURCE_DIR) / "src";

struct Include {
    fs::path file;  // relative to src/
    int line;
    bool angled;  // <...> rather than "..."
    std::string target;
};

std::string Where(const Include& i) {
    return i.file.generic_string() + ":" + std::to_string(i.line) + ": " + i.target;
}

std::vector<Include> IncludesUnder(const std::string& folder) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(kSrc / folder)) {
        const fs::path ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (std::regex_search(text, m, kInclude))
                found.push_back({fs::relative(entry.path(), kSrc), line, m[1] == "<", m[2]});
        }
    }
    EXPECT_FALSE(found.empty()) << "no includes found under " << (kSrc / folder);
    return found;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Standard library headers have neither a folder nor an extension (<vector>, <cstdint>).
bool IsStandardHeader(const std::string& name) {
    return name.find_first_of("./") == std::string::npos;
}

TEST(LayeringTest, GameCodeIncludesNoLibraryButTheStandardOneAndJson) {
    for (const Include& i : IncludesUnder("game")) {
        if (i.angled) {
            // nlohmann-json reads the authored data; everything else goes through the engine.
            EXPECT_TRUE(IsStandardHeader(i.target) || StartsWith(i.target, "nlohmann/"))
                << Where(i);
        } else {
            EXPECT_TRUE(StartsWith(i.target, "engine/") || StartsWith(i.target, "game/"))
                << Where(i);
        }
    }
}

TEST(LayeringTest, EngineIncludesOnlyItselfAndGameNeverTheApp) {
    for (const Include& i : IncludesUnder("engine"))
        EXPECT_TRUE(i.angled || StartsWith(i.target, "engine/")) << Where(i);
    for (const Include& i : IncludesUnder("game"))
        EXPECT_TRUE(i.angled || !StartsWith(i.target, "app/")) << Where(i);
}

TEST(LayeringTest, EngineFoldersIncludeEachOtherWithoutCycles) {
    // folder -> folder it includes -> the first include that says so
    std::map<std::string, std::map<std::string, std::string>> edges;
    for (const Include& i : IncludesUnder("engine")) {
        if (i.angled || !StartsWith(i.target, "engine/")) continue;
        const std::string from = (*std::next(i.file.begin())).string();
        const std::string to = (*std::next(fs::path(i.target).begin())).string();
        if (from != to) edges[from].emplace(to, Where(i));
    }

    // Depth-first search; a folder met again while still on the path closes a cycle.
    std::set<std::string> done;
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    auto visit = [&](auto& self, const std::string& folder) -> void {
        path.push_back(folder);
        for (const auto& [next, where] : edges[folder]) {
            if (!cycle.empty()) break;
            const auto onPath = std::find(path.begin(), path.end(), next);
            if (onPath != path.end()) {
                for (auto it = onPath; it != path.end(); ++it) {
                    const auto to = std::next(it) != path.end() ? *std::next(it) : next;
                    cycle.push_back(*it + " -> " + to + " (" + edges[*it][to] + ")");
                }
            } else if (!done.count(next)) {
                self(self, next);
            }
        }
        path.pop_back();
        done.insert(folder);
    };
    for (const auto& [folder, unused] : edges)
        if (cycle.empty() && !done.count(folder)) visit(visit, folder);

    std::string text;
    for (const std::string& step : cycle) text += "\n  " + step;
    EXPECT_TRUE(cycle.empty()) << "engine folders include each other in a cycle:" << text;
}

}  // namespace
