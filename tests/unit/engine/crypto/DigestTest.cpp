// The engine's MD5 and the constant-time comparison the store checks rely on.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/crypto/Digest.h"

using namespace engine;

namespace {

// Each byte value once, 0 included. Values are appended one at a time, so the NUL at the front
// does not end the string.
std::string AllByteValues() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

// Expected digests from an independent implementation (Python's hashlib).
TEST(DigestTest, Md5HexDigestsEveryByteOfTheInput) {
    using namespace std::string_view_literals;
    // Kept in a named local because the table below only holds a view of it.
    const std::string allBytes = AllByteValues();
    // The sv literals carry their length, so "a\0b" is three bytes; built from a plain char
    // pointer it would end after the a.
    const struct {
        std::string_view bytes;
        const char* hex;
    } cases[] = {
        {""sv, "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc"sv, "900150983cd24fb0d6963f7d28e17f72"},
        {"\0"sv, "93b885adfe0da089cdf634904fd59f71"},
        {"a\0b"sv, "70350f6027bce3713f6b76473084309b"},
        {"\xff\xfe\x80"sv, "45a6eeda47eb0845d0095f2f0576e2f7"},
        {allBytes, "e2c865db4162bed963bfaa9ef6ac18f0"},
    };
    ASSERT_TRUE(Md5Available());
    for (const auto& c : cases) {
        // Has no room for a terminating NUL, so the view below is given its length.
        char hex[kMd5HexLength];
        ASSERT_TRUE(Md5Hex(c.bytes, hex)) << c.hex;
        EXPECT_EQ(std::string_view(hex, kMd5HexLength), c.hex);
        // The overload that returns a string has to agree with the one that fills a buffer.
        EXPECT_EQ(Md5Hex(c.bytes), c.hex);
    }
}

// Each thread has its own reused context: digests made at the same time on several threads
// must not mix.
TEST(DigestTest, Md5HexOnSeveralThreadsAtOnceGivesEachItsOwnDigest) {
    // Inputs differ in letter and length (1000, 1037, 1074 and 1111), and the expected digests are
    // made on this thread before the others start.
    std::vector<std::string> inputs, expected;
    for (int i = 0; i < 4; ++i) {
        inputs.push_back(std::string(1000 + i * 37, static_cast<char>('a' + i)));
        expected.push_back(Md5Hex(inputs.back()));
        // An empty expected digest would match an empty result in the threads and hide a failure.
        ASSERT_EQ(expected.back().size(), kMd5HexLength);
    }
    // One slot per thread, so counting needs no lock; the slots are read only after the joins.
    std::vector<int> mismatches(inputs.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < inputs.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 500; ++round)
                if (Md5Hex(inputs[t]) != expected[t]) ++mismatches[t];
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < inputs.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(DigestTest, ConstantTimeEqualComparesLengthAndEveryByte) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view a, b;
        bool equal;
    } cases[] = {
        {""sv, ""sv, true},
        {"0cc175b9"sv, "0cc175b9"sv, true},
        {"0cc175b9"sv, "0cc175b"sv, false},   // a prefix
        {"0cc175b9"sv, "0cc175b8"sv, false},  // the last byte
        {"0cc175b9"sv, "1cc175b9"sv, false},  // the first byte
        {"a\0b"sv, "a\0c"sv, false},          // past a NUL
        {""sv, "0"sv, false},
    };
    for (const auto& c : cases) {
        // Checked in both orders, so the shorter input is tried on either side.
        EXPECT_EQ(ConstantTimeEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(ConstantTimeEqual(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

}  // namespace
