#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Material.h"

namespace game {

/// One level picture of `index.json`, ready to show on the picture surface.
struct Picture {
    std::string name;
    std::string file;
    engine::MaterialPtr material;
    int size = 0;  // pixels along each side
};

/// The level pictures listed in `dir`/index.json, in level order. An entry that cannot be used
/// is logged and skipped; throws std::runtime_error naming the file when the index cannot be
/// read or leaves no usable picture.
std::vector<Picture> LoadPictures(const std::filesystem::path& dir);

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
