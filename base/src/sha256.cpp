/*
 * Computes SHA-256 through OpenSSL's EVP interface, in one call for bytes in memory and as init,
 * updates and final for a file read in pieces. Both ways fill a 32-byte Digest and share to_hex,
 * but ask it for different letter cases, so bring the two results to one case before comparing
 * them.
 */
#include "base/src/sha256.hpp"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace utils {

namespace {

using Digest = std::array<unsigned char, 32>;

// High nibble first: byte 0xA7 gives "A7" or "a7".
std::string to_hex(const Digest& d, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned char b : d) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

// Owns an open descriptor, so the error returns of sha256_file close it too.
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

}  // namespace

std::string sha256(std::string_view bytes) {
    Digest d{};
    unsigned int len = 0;
    // One-shot SHA-256 over memory cannot fail short of allocation failure.
    EVP_Digest(bytes.data(), bytes.size(), d.data(), &len, EVP_sha256(), nullptr);
    return to_hex(d, true);
}

Result<std::string> sha256_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(Error::from_errno(errno));
    FdCloser closer{fd};

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return fail("sha256 init failed");

    std::array<char, 1024> buf;
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            // A signal came before any byte was read, so the same read is tried again.
            if (errno == EINTR) continue;
            return std::unexpected(Error::from_errno(errno));
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), buf.data(), size_t(n));
    }
    Digest d{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), d.data(), &len);
    return to_hex(d, false);
}

}  // namespace utils
