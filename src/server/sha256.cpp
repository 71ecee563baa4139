/*
 * Hashes a byte string with libcrypto's SHA-256 and spells the digest as lower-case hex.
 */
#include "server/sha256.h"

#include <openssl/evp.h>

namespace server {

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each byte becomes two digits, high nibble first: 0xa3 gives "a3", so a 32-byte digest gives
    // 64 characters.
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

}  // namespace server
