#include "app/DataFolder.h"

#include <SDL.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAppFolder = "popfill";
constexpr const char* kDatabase = "prefs.sqlite3";
constexpr const char* kMovingSuffix = ".moving";

bool SameContents(const fs::path& a, const fs::path& b) {
    std::error_code ea, eb;
    if (fs::file_size(a, ea) != fs::file_size(b, eb) || ea || eb) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::array<char, 64 * 1024> ba{}, bb{};
    while (fa && fb) {
        fa.read(ba.data(), ba.size());
        fb.read(bb.data(), bb.size());
        if (fa.gcount() != fb.gcount() ||
            !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin()))
            return false;
    }
    return fa.eof() && fb.eof();
}

/// Flushes a file or a folder to the disk, so a rename or a removal after it cannot reach
/// the disk before the data it relies on.
bool Sync(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

/// Renames the database and its journal last, the main file very last: until it is in place
/// the new folder has no saves, and the next start tries the move again.
int RenameOrder(const std::string& name) {
    if (name == kDatabase) return 2;
    if (name.rfind(std::string(kDatabase) + "-", 0) == 0) return 1;
    return 0;
}

struct PlannedFile {
    std::string name;
    bool alreadyThere = false;  // an identical copy from an interrupted earlier move
};

/// What `old` holds and whether it can all go to `current`; `why` says what is in the way.
std::optional<std::vector<PlannedFile>> PlanMove(const fs::path& current, const fs::path& old,
                                                 std::string& why) {
    std::vector<PlannedFile> plan;
    std::error_code ec;
    for (fs::directory_iterator it(old, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& source = it->path();
        const std::string name = source.filename().string();
        std::error_code entryError;  // a missing target is no error here
        if (!fs::is_regular_file(fs::symlink_status(source, entryError))) {
            why = source.string() + " is not a plain file";
            return std::nullopt;
        }
        const fs::path target = current / name;
        const bool exists = fs::exists(fs::symlink_status(target, entryError));
        if (exists && !SameContents(source, target)) {
            why = "both folders hold a different " + name;
            return std::nullopt;
        }
        plan.push_back({name, exists});
    }
    if (ec) {
        why = "cannot list " + old.string() + ": " + ec.message();
        return std::nullopt;
    }
    std::sort(plan.begin(), plan.end(), [](const PlannedFile& a, const PlannedFile& b) {
        return RenameOrder(a.name) != RenameOrder(b.name)
                   ? RenameOrder(a.name) < RenameOrder(b.name)
                   : a.name < b.name;
    });
    return plan;
}

/// Copies, checks and places every planned file; on failure removes what it made and says why.
bool CopyInto(const fs::path& current, const fs::path& old, const std::vector<PlannedFile>& plan,
              std::string& why) {
    std::vector<fs::path> made;  // temporary copies, then files renamed into place
    auto undo = [&](std::string reason) {
        std::error_code ignored;
        for (const fs::path& p : made) fs::remove(p, ignored);
        why = std::move(reason);
        return false;
    };
    std::error_code ec;
    for (const PlannedFile& f : plan) {
        if (f.alreadyThere) continue;
        const fs::path source = old / f.name;
        const fs::path copy = current / (f.name + kMovingSuffix);
        fs::remove(copy, ec);  // left by an interrupted earlier move
        if (!fs::copy_file(source, copy, ec))
            return undo("cannot copy " + f.name + ": " + ec.message());
        made.push_back(copy);
        if (!SameContents(source, copy))
            return undo("the copy of " + f.name + " does not read back the same");
        if (!Sync(copy, false)) return undo("cannot flush the copy of " + f.name + " to the disk");
    }
    // Folders are flushed where the file system allows it; not every one does.
    Sync(current, true);
    for (const PlannedFile& f : plan) {
        if (f.alreadyThere) continue;
        const fs::path copy = current / (f.name + kMovingSuffix);
        fs::rename(copy, current / f.name, ec);
        if (ec) return undo("cannot rename " + copy.string() + ": " + ec.message());
        std::replace(made.begin(), made.end(), copy, current / f.name);
    }
    Sync(current, true);
    return true;
}

/// Creates `folder` and any missing parent. With `ownerOnly` the new ones are for their owner
/// alone, as the XDG rules ask for the user's data folders.
bool CreateFolder(const fs::path& folder, bool ownerOnly, std::string& error) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        error = "cannot use data folder " + folder.string() + ": " +
                (ec ? ec.message() : std::string("not a folder"));
        return false;
    }
    if (ownerOnly)
        for (const fs::path& p : missing) fs::permissions(p, fs::perms::owner_all, ec);
    return true;
}

std::optional<fs::path> UserDataFolder(std::string& error) {
#if defined(_WIN32) || defined(__APPLE__) || defined(__ANDROID__) || defined(__EMSCRIPTEN__)
    char* pref = SDL_GetPrefPath("", kAppFolder);
    if (pref == nullptr) {
        error = std::string("cannot find the user data folder: ") + SDL_GetError() +
                " (use --data-dir DIR)";
        return std::nullopt;
    }
    fs::path folder = pref;
    SDL_free(pref);
    return folder;
#else
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    auto base = XdgDataHome(std::getenv("XDG_DATA_HOME"), home);
    if (!base) {
        error =
            "cannot find the user data folder: neither XDG_DATA_HOME nor HOME is set "
            "(use --data-dir DIR)";
        return std::nullopt;
    }
    return *base / kAppFolder;
#endif
}

}  // namespace

std::optional<fs::path> XdgDataHome(const char* xdgDataHome, const char* home) {
    if (xdgDataHome != nullptr && fs::path(xdgDataHome).is_absolute()) return fs::path(xdgDataHome);
    if (home != nullptr && fs::path(home).is_absolute()) return fs::path(home) / ".local" / "share";
    return std::nullopt;
}

DataFolder MoveOldDataFolder(const fs::path& current, const fs::path& old) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(old, ec))) return {current, {}};
    if (fs::exists(current / kDatabase, ec)) {
        return {current,
                {"data: " + old.string() + " from an earlier version is left as it is: " +
                 current.string() + " already has saves"}};
    }
    std::string why;
    auto plan = PlanMove(current, old, why);
    if (!plan || !CopyInto(current, old, *plan, why)) {
        return {old,
                {"data: cannot move " + old.string() + " to " + current.string() + ": " + why +
                 "; playing from the old folder, which stays as it is"}};
    }
    fs::remove_all(old, ec);
    std::string moved = "data: moved " + std::to_string(plan->size()) + " files from " +
                        old.string() + " to " + current.string();
    if (ec) moved += "; the old folder could not be removed: " + ec.message();
    return {current, {moved}};
}

std::optional<DataFolder> ResolveDataFolder(const std::optional<fs::path>& dataDir,
                                            std::string& error) {
    if (dataDir) {
        if (!CreateFolder(*dataDir, false, error)) return std::nullopt;
        return DataFolder{*dataDir, {}};
    }
    auto folder = UserDataFolder(error);
    if (!folder || !CreateFolder(*folder, true, error)) return std::nullopt;
    return MoveOldDataFolder(*folder, *folder / kAppFolder);
}

}  // namespace app
