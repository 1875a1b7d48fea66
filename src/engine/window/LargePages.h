#pragma once

// Engine-internal: 2 MB pages for a window's colour and depth buffers where a software
// rasteriser keeps them in ordinary memory (Mesa's llvmpipe). Its threads touch a fresh
// buffer for the first time all at once, in the first frame; in 4 KB pages that is some four
// thousand page faults, contending for the same page-table locks, and the largest part of the
// first frame's cost (about 35 ms at 1080 x 1920 on a 15-thread machine). With large pages
// it is a few faults, and the memory is the same: every byte of those buffers is used.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::detail {

struct MemoryRange {
    std::uintptr_t start = 0;
    std::size_t bytes = 0;
};

/// The private, writable, anonymous mappings that `maps` (the text of /proc/<pid>/maps)
/// lists with a size from `minBytes` to `maxBytes`. Lines it cannot read are left out.
std::vector<MemoryRange> AnonymousMappings(std::string_view maps, std::size_t minBytes,
                                           std::size_t maxBytes);

/// Asks the kernel for large pages under this process's mappings that are sized like the
/// buffers of a `width` x `height` window (4 bytes a pixel, each side rounded up to whole
/// 64-pixel tiles at most) and of which no page has been touched yet: a buffer just made and
/// not drawn into. A thread's stack can be that size too, but a running thread has touched
/// its own. Returns how many mappings were advised; 0 where the platform has no such advice
/// (or the kernel no large pages).
int AdviseLargePagesForWindowBuffers(int width, int height);

}  // namespace engine::detail
