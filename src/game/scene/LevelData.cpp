/*
 * Reads the level pictures and their enemy markers from disk and picks the picture a session opens
 * with. LoadPictures comes first, since LoadMarkers checks cells against the sizes it found and
 * OpeningPictureIndex counts within its list. Bad single entries are logged and skipped in both
 * loaders. A broken picture index throws, because there is no level without pictures, while a
 * broken marker file only leaves the levels without enemies.
 */
#include "game/scene/LevelData.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/log/Log.h"
#include "engine/render/Texture2D.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/LevelRange.h"

namespace game {
namespace {

using engine::Color;

/// `value` as it reads in the file, short enough for a log line.
std::string Shown(const nlohmann::json& value) {
    constexpr std::size_t kMaxChars = 40;
    // Indent -1 keeps the text on one line; the replace handler substitutes invalid UTF-8, where
    // the default one would throw from inside a log message.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > kMaxChars) text = text.substr(0, kMaxChars) + "...";
    return text;
}

int StoredLevel() {
    // The keys go in before the read, so GetInt does not depend on an earlier caller having
    // installed them.
    EncryptedPlayerPrefs::InstallKeys();
    return EncryptedPlayerPrefs::GetInt("level");
}

}  // namespace

std::map<std::string, MarkerCells> LoadMarkers(const std::filesystem::path& file,
                                               const std::vector<Picture>& pictures) {
    std::map<std::string, MarkerCells> out;
    std::ifstream in(file);
    if (!in) {
        engine::Log("scene: no enemy markers (" + file.string() +
                    " missing); levels play without enemies");
        return out;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const std::exception&) {
        // left null: reported just below
    }
    if (!j.is_object()) {
        engine::Log("scene: " + file.string() +
                    " is not a valid marker list; levels play without enemies");
        return out;
    }
    std::map<std::string, int> sizes;
    // emplace keeps the first size when two pictures name the same file.
    for (const Picture& pic : pictures) sizes.emplace(pic.file, pic.size);
    for (const auto& [picture, list] : j.items()) {
        auto size = sizes.find(picture);
        if (size == sizes.end()) continue;  // no such level picture: nowhere to place them
        const std::string where = "scene: " + file.string() + ": entry " + Shown(picture);
        if (!list.is_array()) {
            engine::Log(where + " is not a list of markers; its level plays without enemies");
            continue;
        }
        // Creates the entry even if no marker in the list proves usable; the picture then has an
        // empty cell list, which places nothing, just like a missing entry.
        MarkerCells& cells = out[picture];
        for (std::size_t k = 0; k < list.size(); ++k) {
            const nlohmann::json& m = list[k];
            const std::string marker = where + " marker " + std::to_string(k) + " " + Shown(m);
            // The size test precedes the element access. A value such as 3.0 is refused too,
            // because JSON numbers with a fraction part are parsed as floating point.
            if (!m.is_array() || m.size() != 2 || !m[0].is_number_integer() ||
                !m[1].is_number_integer()) {
                engine::Log(marker + " is not a cell [column, row] of whole numbers; skipped");
                continue;
            }
            // Compared before narrowing to int: a row of -2147483648 is just far out.
            auto inside = [n = size->second](const nlohmann::json& v) {
                // The parser stores non-negative integers as unsigned and negative ones as signed,
                // so each is compared in its own type; a huge unsigned value read as signed could
                // wrap to a negative one. With n = 16, 15 passes while 16 and -1 do not.
                return v.is_number_unsigned()
                           ? v.get<std::uint64_t>() < static_cast<std::uint64_t>(n)
                           : v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() < n;
            };
            if (!inside(m[0]) || !inside(m[1])) {
                const std::string n = std::to_string(size->second);
                engine::Log(marker + " is outside the " + n + "x" + n + " picture; skipped");
                continue;
            }
            cells.emplace_back(m[0].get<int>(), m[1].get<int>());
        }
    }
    return out;
}

// Returns the stored texture while the file's size and write time are both unchanged, and
// otherwise reads the file again. The stamps are taken before loading, so a file rewritten during
// the load keeps an older stamp and is read again next time. If either stamp can't be read, the
// cache is bypassed and the result isn't stored.
engine::Texture2DPtr PictureCache::Load(const std::filesystem::path& file, std::string& error) {
    std::error_code sizeError, timeError;
    const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
    const std::filesystem::file_time_type written =
        std::filesystem::last_write_time(file, timeError);
    const std::string key = file.string();
    if (!sizeError && !timeError) {
        auto it = entries_.find(key);
        if (it != entries_.end() && it->second.size == size && it->second.written == written)
            return it->second.texture;
    }
    // Drops the stale entry before loading, so a failed load leaves nothing behind for this path.
    entries_.erase(key);
    engine::Texture2DPtr texture = engine::Texture2D::LoadPng(file, error);
    if (texture && !sizeError && !timeError) entries_[key] = {size, written, texture};
    return texture;
}

// Keeps the order of the index file. A skipped entry leaves no gap, so later pictures move down by
// one and positions in the result can differ from those in the file.
std::vector<Picture> LoadPictures(const std::filesystem::path& dir, PictureCache* cache) {
    const auto indexFile = dir / "index.json";
    std::ifstream in(indexFile);
    if (!in) throw std::runtime_error("cannot read " + indexFile.string());
    nlohmann::json index;
    try {
        index = nlohmann::json::parse(in);
    } catch (const std::exception&) {
        throw std::runtime_error(indexFile.string() + " is not valid JSON");
    }
    if (!index.is_array())
        throw std::runtime_error(indexFile.string() + ": expected a list of pictures");
    std::vector<Picture> pictures;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const nlohmann::json& entry = index[i];
        const std::string where = "scene: " + indexFile.string() + ": entry " + std::to_string(i);
        if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) {
            engine::Log(where + " (" + Shown(entry) + ") has no \"file\" text; skipped");
            continue;
        }
        const std::string file = entry["file"].get<std::string>();
        // The type is checked here because value() below supplies its default only for an absent
        // key and throws on a name that is not a string.
        if (entry.contains("name") && !entry["name"].is_string()) {
            engine::Log(where + " (" + Shown(entry["file"]) + "): \"name\" must be a text, not " +
                        Shown(entry["name"]) + "; skipped");
            continue;
        }
        const std::string name = entry.value("name", "picture");
        std::string error;
        auto tex = cache != nullptr ? cache->Load(dir / file, error)
                                    : engine::Texture2D::LoadPng(dir / file, error);
        if (!tex) {
            engine::Log("scene: picture skipped: " + error);
            continue;
        }
        // The width alone becomes Picture::size, the side of the cube grid, so the picture has to
        // be square. Sides of 8 and 64 are both accepted.
        if (tex->width() != tex->height() || tex->width() < 8 || tex->width() > 64) {
            engine::Log("scene: picture " + file + " is not a square of 8 to 64 pixels; skipped");
            continue;
        }
        tex->filterMode = engine::FilterMode::point;
        auto mat = std::make_shared<engine::Material>(Color::White(), name);
        mat->mainTexture = tex;
        mat->unlit = true;
        // The material is new on each call, while the texture may be the one the cache holds.
        pictures.push_back({name, file, mat, tex->width()});
    }
    if (pictures.empty()) throw std::runtime_error("no usable level picture in " + dir.string());
    return pictures;
}

// Needs a non-empty list, as LoadPictures guarantees, because the count is the divisor.
int OpeningPictureIndex(const std::vector<Picture>& pictures, std::optional<int> level) {
    const int pictureCount = static_cast<int>(pictures.size());
    // Clamped as the level flow clamps it, so the grid fits the picture it will show.
    const int clamped = ClampLevel(level.value_or(StoredLevel()));
    // Wraps levels past the last picture back to the start: with 5 pictures, 7 gives 2. Adding the
    // count keeps a negative remainder in range, so -1 would give 4.
    return ((clamped % pictureCount) + pictureCount) % pictureCount;
}

}  // namespace game
