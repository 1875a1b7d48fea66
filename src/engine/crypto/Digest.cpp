#include "engine/crypto/Digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace engine {
namespace {

// Fetched once and kept for the whole process: fetching is far slower than digesting.
const EVP_MD* Md5Algorithm() {
    static const EVP_MD* md = [] {
        // The system's OpenSSL configuration is for certificates and providers of other
        // programs: reading it costs this process about 0.7 MB resident that it keeps until
        // exit, and the digest of the player's check texts must not depend on it anyway.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        return EVP_MD_fetch(nullptr, "MD5", nullptr);
    }();
    return md;
}

}  // namespace

bool Md5Available() {
    return Md5Algorithm() != nullptr;
}

bool Md5Hex(std::string_view bytes, char (&out)[kMd5HexLength]) {
    const EVP_MD* md = Md5Algorithm();
    if (!md) return false;
    thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{
        EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    if (!ctx) return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.empty() ? "" : bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length * 2 != kMd5HexLength) {
        return false;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return true;
}

std::string Md5Hex(std::string_view bytes) {
    char hex[kMd5HexLength];
    if (!Md5Hex(bytes, hex)) return {};
    return std::string(hex, kMd5HexLength);
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace engine
