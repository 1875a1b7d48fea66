// Large pages for a window's buffers: which mappings are picked, and that only untouched ones
// get the advice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/window/LargePages.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using engine::detail::AnonymousMappings;
using engine::detail::MemoryRange;

namespace {

TEST(LargePagesTest, OnlyPrivateWritableAnonymousMappingsOfTheSizeArePicked) {
    constexpr std::size_t kMiB = 1u << 20;
    const std::string maps =
        "7f0000000000-7f0000800000 rw-p 00000000 00:00 0 \n"                           // picked
        "7f0001000000-7f0001800000 rw-p 00000000 08:01 1234    /usr/lib/libfoo.so\n"   // a file
        "7f0002000000-7f0002800000 rw-s 00000000 00:01 5678    /dev/zero (deleted)\n"  // shared
        "7f0003000000-7f0003800000 r--p 00000000 00:00 0 \n"                           // read-only
        "7f0004000000-7f0004800000 rw-p 00000000 00:00 0    [heap]\n"                  // named
        "7f0005000000-7f0005001000 rw-p 00000000 00:00 0 \n"                           // too small
        "7f0006000000-7f0007000000 rw-p 00000000 00:00 0 \n"                           // too large
        "not a mapping at all\n"
        "7f0008000000-7f0007000000 rw-p 00000000 00:00 0 \n"  // ends before it starts
        "\n"
        "7f0009000000-7f0009880000 rw-p 00000000 00:00 0";  // picked, last line unended
    const std::vector<MemoryRange> got = AnonymousMappings(maps, 8 * kMiB, 9 * kMiB);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].start, 0x7f0000000000u);
    EXPECT_EQ(got[0].bytes, 8 * kMiB);
    EXPECT_EQ(got[1].start, 0x7f0009000000u);
    EXPECT_EQ(got[1].bytes, 8 * kMiB + 512 * 1024);
    EXPECT_TRUE(AnonymousMappings("", 0, 100 * kMiB).empty());
}

#if defined(__linux__)

/// A read-write mapping of `bytes` between two inaccessible pages, so that the kernel never
/// merges it with a neighbour and /proc/self/maps lists it as it is.
class GuardedMapping {
public:
    explicit GuardedMapping(std::size_t bytes) : bytes_(bytes) {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        bytes_ = (bytes + page_ - 1) / page_ * page_;
        void* all =
            mmap(nullptr, bytes_ + 2 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (all == MAP_FAILED) return;
        all_ = static_cast<char*>(all);
        if (mprotect(all_ + page_, bytes_, PROT_READ | PROT_WRITE) != 0) {
            munmap(all_, bytes_ + 2 * page_);
            all_ = nullptr;
        }
    }
    ~GuardedMapping() {
        if (all_ != nullptr) munmap(all_, bytes_ + 2 * page_);
    }
    GuardedMapping(const GuardedMapping&) = delete;
    GuardedMapping& operator=(const GuardedMapping&) = delete;

    char* data() const { return all_ != nullptr ? all_ + page_ : nullptr; }
    std::size_t bytes() const { return bytes_; }

    /// The kernel's flags for the mapping (the VmFlags line of /proc/self/smaps).
    std::vector<std::string> Flags() const {
        char head[32];
        std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(data()));
        std::ifstream in("/proc/self/smaps");
        std::string line;
        bool ours = false;
        while (std::getline(in, line)) {
            if (line.rfind(head, 0) == 0) ours = true;
            if (ours && line.rfind("VmFlags:", 0) == 0) {
                std::istringstream words(line.substr(8));
                std::vector<std::string> flags;
                for (std::string w; words >> w;) flags.push_back(w);
                return flags;
            }
        }
        return {};
    }
    bool AdvisedLargePages() const {
        for (const std::string& f : Flags())
            if (f == "hg") return true;
        return false;
    }

private:
    char* all_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t page_ = 4096;
};

TEST(LargePagesTest, AnUntouchedBufferOfTheWindowsSizeGetsLargePagesATouchedOneDoesNot) {
    // An odd window size, so that nothing else in this process is likely to match it.
    constexpr int kWidth = 1201, kHeight = 907;
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    {
        GuardedMapping probe(bytes);
        ASSERT_NE(probe.data(), nullptr);
        if (madvise(probe.data(), probe.bytes(), MADV_HUGEPAGE) != 0)
            GTEST_SKIP() << "this kernel gives no large pages";
    }
    GuardedMapping fresh(bytes), touched(bytes), other(bytes * 2);
    ASSERT_NE(fresh.data(), nullptr);
    ASSERT_NE(touched.data(), nullptr);
    ASSERT_NE(other.data(), nullptr);
    touched.data()[bytes / 2] = 1;  // one page in use, as a running thread's stack is

    EXPECT_GE(engine::detail::AdviseLargePagesForWindowBuffers(kWidth, kHeight), 1);
    EXPECT_TRUE(fresh.AdvisedLargePages());
    EXPECT_FALSE(touched.AdvisedLargePages()) << "memory already in use keeps its pages";
    EXPECT_FALSE(other.AdvisedLargePages()) << "a mapping of another size is not the window's";

    // Nothing to advise for a window too small for one large page, or no window at all.
    EXPECT_EQ(engine::detail::AdviseLargePagesForWindowBuffers(320, 240), 0);
    EXPECT_EQ(engine::detail::AdviseLargePagesForWindowBuffers(0, 0), 0);
}

#endif

}  // namespace
