// SHA-256 through OpenSSL's libcrypto, as lower-case hex.
#pragma once

#include <string>

namespace server {

// The hex SHA-256 of bytes.
std::string Sha256Hex(const std::string& bytes);

}  // namespace server
