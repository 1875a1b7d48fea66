// Which shipped picture the benchmarks measure on: the one with the most cells.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace bench {

/// The level (picture index) whose picture in `pictures` has the most cells, side × side;
/// the first one wins a tie. Sets its `side` and its `name`. Reads index.json and each PNG's
/// header only. Throws naming the file when one is unreadable or not a PNG.
inline int LargestPictureLevel(const std::filesystem::path& pictures, int& side,
                               std::string& name) {
    const std::filesystem::path indexFile = pictures / "index.json";
    std::ifstream in(indexFile);
    if (!in) throw std::runtime_error("cannot read " + indexFile.string());
    nlohmann::json index = nlohmann::json::parse(in, nullptr, false);
    if (!index.is_array() || index.empty())
        throw std::runtime_error(indexFile.string() + " is not a list of pictures");
    int best = -1;
    side = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (!index[i].is_object() || !index[i].contains("file") || !index[i]["file"].is_string())
            throw std::runtime_error(indexFile.string() + ": entry " + std::to_string(i) +
                                     " has no file");
        const std::filesystem::path png = pictures / index[i]["file"].get<std::string>();
        std::ifstream p(png, std::ios::binary);
        unsigned char h[24] = {};
        if (!p.read(reinterpret_cast<char*>(h), sizeof h) || std::memcmp(h + 1, "PNG", 3) != 0)
            throw std::runtime_error(png.string() + " is not a PNG picture");
        const int w = (h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19];
        const int ht = (h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
        if (static_cast<long long>(w) * ht > static_cast<long long>(side) * side) {
            side = std::max(w, ht);
            best = static_cast<int>(i);
            name = index[i].value("name", png.filename().string());
        }
    }
    return best;
}

}  // namespace bench
