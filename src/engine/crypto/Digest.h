#pragma once

// Message digests for game code, which never includes the crypto library itself: a port to
// another platform swaps the implementation behind this header only.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// Length of an MD5 digest written as hex digits.
inline constexpr std::size_t kMd5HexLength = 32;

/// Whether this process can compute MD5 digests. The algorithm is looked up once, on the first
/// call of any MD5 function here, and kept until exit. Any thread.
bool Md5Available();

/// Writes the MD5 digest of `bytes` (any bytes, NULs included) into `out` as 32 lowercase hex
/// digits, without a terminating NUL. Returns false, with `out` unspecified, when MD5 is not
/// available or the digest fails. Each thread reuses one digest context, so after a thread's
/// first call this allocates nothing; the cost is one pass over the bytes. Any thread.
bool Md5Hex(std::string_view bytes, char (&out)[kMd5HexLength]);

/// `Md5Hex` as a text of 32 lowercase hex digits, or the empty text when it fails.
std::string Md5Hex(std::string_view bytes);

/// Whether `a` and `b` hold the same bytes, in a time that depends only on their length, so a
/// stored check text compared with the expected one does not show how much of it matched.
/// Texts of different lengths are unequal straight away. Any thread.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

}  // namespace engine
