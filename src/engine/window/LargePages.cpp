/*
 * Looks for buffers the GL driver has just allocated for a window and asks the kernel to back them
 * with large pages. The text of /proc/self/maps is parsed into address ranges first, without
 * system calls; the second step keeps ranges of window size and asks mincore whether any page is
 * resident before it calls madvise. It must therefore run before the first draw, or the buffers no
 * longer count as fresh. Outside Linux it does nothing and returns 0.
 */
#include "engine/window/LargePages.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#define POPFILL_LARGE_PAGES 1
#endif

namespace engine::detail {
namespace {

/// The next space-separated field of `line` from `at`, which moves past it.
std::string_view Field(std::string_view line, std::size_t& at) {
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t begin = at;
    while (at < line.size() && line[at] != ' ') ++at;
    return line.substr(begin, at - begin);
}

bool ParseHex(std::string_view text, std::uintptr_t& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    // The whole text has to be digits: "7f00zz" is refused, not read as 7f00.
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::vector<MemoryRange> AnonymousMappings(std::string_view maps, std::size_t minBytes,
                                           std::size_t maxBytes) {
    std::vector<MemoryRange> out;
    while (!maps.empty()) {
        const std::size_t newline = maps.find('\n');
        const std::string_view line = maps.substr(0, newline);
        // A last line without a newline takes all that is left, which also ends the loop.
        maps.remove_prefix(newline == std::string_view::npos ? maps.size() : newline + 1);
        // "start-end perms offset dev inode [path]"
        std::size_t at = 0;
        // Declarators are evaluated left to right, so range gets the first field and perms the
        // second.
        const std::string_view range = Field(line, at), perms = Field(line, at);
        Field(line, at);  // offset
        Field(line, at);  // device
        const std::string_view inode = Field(line, at), path = Field(line, at);
        const std::size_t dash = range.find('-');
        std::uintptr_t start = 0, end = 0;
        // Requiring end > start keeps the subtraction below from wrapping to a huge size.
        if (dash == std::string_view::npos || !ParseHex(range.substr(0, dash), start) ||
            !ParseHex(range.substr(dash + 1), end) || end <= start)
            continue;
        if (perms != "rw-p" || inode != "0" || !path.empty()) continue;
        const std::size_t bytes = end - start;
        if (bytes >= minBytes && bytes <= maxBytes) out.push_back({start, bytes});
    }
    return out;
}

int AdviseLargePagesForWindowBuffers(int width, int height) {
#if defined(POPFILL_LARGE_PAGES)
    if (width <= 0 || height <= 0) return 0;
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    // For 1080 x 1920 the accepted sizes run from 8294400 to 9144320 bytes.
    const std::size_t minBytes = w * h * 4;
    // Whole tiles on each side, and room for the allocator's own header.
    const std::size_t maxBytes = (w + 64) * (h + 64) * 4 + (64u << 10);
    // A buffer smaller than one large page cannot use one.
    if (minBytes < (2u << 20)) return 0;

    std::ifstream in("/proc/self/maps");
    if (!in) return 0;
    const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    int advised = 0;
    std::vector<unsigned char> resident;
    for (const MemoryRange& m : AnonymousMappings(maps, minBytes, maxBytes)) {
        void* start = reinterpret_cast<void*>(m.start);
        // mincore writes one byte per page, so a partial page at the end needs an entry too.
        resident.assign((m.bytes + page - 1) / page, 0);
        if (mincore(start, m.bytes, resident.data()) != 0) continue;
        bool untouched = true;
        // Only the lowest bit of each byte is defined; a single resident page rules the mapping
        // out.
        for (unsigned char r : resident) untouched = untouched && (r & 1) == 0;
        if (untouched && madvise(start, m.bytes, MADV_HUGEPAGE) == 0) ++advised;
    }
    return advised;
#else
    (void)width;
    (void)height;
    return 0;
#endif
}

}  // namespace engine::detail
