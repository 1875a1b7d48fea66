#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace game {

/// One level picture of `index.json`, ready to show on the picture surface.
struct Picture {
    std::string name;
    std::string file;
    engine::MaterialPtr material;
    int size = 0;  // pixels along each side
};

/// Level pictures decoded once and kept between scene builds, so that a reload reads no PNG
/// again. A file whose size or modification time changed since is decoded anew; a file that
/// cannot be read is not kept, so the next build tries it again. Costs one status query per
/// file and use. Main thread.
class PictureCache {
public:
    /// The picture in `file`: kept or decoded now. Null with `error` set (naming the file and
    /// what is wrong) when it cannot be read.
    engine::Texture2DPtr Load(const std::filesystem::path& file, std::string& error);

private:
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written;
        engine::Texture2DPtr texture;
    };
    std::unordered_map<std::string, Entry> entries_;
};

/// The level pictures listed in `dir`/index.json, in level order. An entry that cannot be used
/// is logged and skipped; throws std::runtime_error naming the file when the index cannot be
/// read or leaves no usable picture. With a `cache`, pictures decoded by an earlier call are
/// used again; each call makes new materials.
std::vector<Picture> LoadPictures(const std::filesystem::path& dir, PictureCache* cache = nullptr);

/// (column, row from the top) cells of one picture.
using MarkerCells = std::vector<std::pair<int, int>>;

/// Enemy position markers per picture file: (col, row from the top) cells of the listed
/// pictures. A marker that is not a pair of whole numbers inside its picture is refused with a
/// line naming the file and the entry; the picture keeps its other markers.
std::map<std::string, MarkerCells> LoadMarkers(const std::filesystem::path& file,
                                               const std::vector<Picture>& pictures);

/// The index into `pictures` of the picture the scene opens with: that of `level`, or of the
/// stored level when there is none, clamped as the level flow clamps it. Installs the store
/// keys and reads the stored level even when `level` is given.
int OpeningPictureIndex(const std::vector<Picture>& pictures, std::optional<int> level);

}  // namespace game
