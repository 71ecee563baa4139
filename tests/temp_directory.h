// A new, empty directory of the test's own under the system's temporary
// folder (TMPDIR on Linux, %TEMP% on Windows: a drive letter and
// backslashes there), as mkdtemp makes one where it exists.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace tempdir {

// Makes prefix-XXXXXX (random letters) in the temporary folder; "" when none
// can be made.
inline std::string Make(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) return "";
    std::random_device seed;
    std::mt19937 random(seed());
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + "-";
        for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        const fs::path path = base / name;
        // create_directory is false when the name is taken: try another.
        if (fs::create_directory(path, error)) return path.string();
        if (error) return "";
    }
    return "";
}

}  // namespace tempdir
