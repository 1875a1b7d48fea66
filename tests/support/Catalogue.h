// The entries of the game's translation catalogues (po/*.po), read for tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace testsupport {

struct Entry {
    std::string msgid, msgidPlural;
    std::vector<std::string> msgstr;  // one, or one per plural form
    std::string where;                // "de.po:123"
};

/// The text of a .po string, given with its quotes.
inline std::string Unescape(const std::string& quoted) {
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] != '\\' || i + 2 >= quoted.size()) {
            out += quoted[i];
            continue;
        }
        const char c = quoted[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

/// The entries of a .po file but its header and obsolete ones (enough of the format for the
/// files msgmerge writes).
inline std::vector<Entry> ReadCatalogue(const std::filesystem::path& file) {
    std::vector<Entry> entries;
    std::ifstream in(file);
    std::string line, *target = nullptr;
    Entry current;
    int number = 0;
    const auto finish = [&] {
        if (!current.msgid.empty()) entries.push_back(current);
        current = {};
        target = nullptr;
    };
    static const std::regex kKeyword(R"re(^(msgid_plural|msgid|msgstr(\[\d+\])?) (".*")$)re");
    while (std::getline(in, line)) {
        ++number;
        std::smatch m;
        if (line.empty() || line[0] == '#') {
            if (line.empty()) finish();
            continue;
        }
        if (std::regex_match(line, m, kKeyword)) {
            const std::string key = m[1];
            if (key == "msgid") {
                finish();
                current.where = file.filename().string() + ":" + std::to_string(number);
                target = &current.msgid;
            } else if (key == "msgid_plural") {
                target = &current.msgidPlural;
            } else {
                current.msgstr.emplace_back();
                target = &current.msgstr.back();
            }
            *target += Unescape(m[3]);
        } else if (target != nullptr && line[0] == '"') {
            *target += Unescape(line);
        }
    }
    finish();
    return entries;
}

/// The source tree's po/*.po.
inline std::vector<std::filesystem::path> Catalogues() {
    std::vector<std::filesystem::path> out;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(POPFILL_SOURCE_DIR) / "po"))
        if (e.path().extension() == ".po") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testsupport
