// A private run directory laid out as the build's own: bin/, the folders
// the game writes (empty), and the folders the build made (the art and the
// sounds) linked to the build's: by a directory link on Linux; on Windows,
// where making one takes a privilege, as copies. (Not as hard links:
// Windows shares a file's access among all its links, so one test deleting
// its run directory would keep another from opening the same image.) The
// layout is written once, in the root CMakeLists.txt, and reaches the tests
// as V3_DATA_FOLDERS and V3_OUTPUT_FOLDERS (space-separated), beside
// V3_RUN_DIR.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace rundir {

inline std::vector<std::string> Words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The folders the build makes and a player's run directory links.
inline std::vector<std::string> DataFolders() { return Words(V3_DATA_FOLDERS); }
// The folders the game writes.
inline std::vector<std::string> OutputFolders() { return Words(V3_OUTPUT_FOLDERS); }

// Lays out root (which may exist) as a run directory beside the build's.
inline void Make(const std::string& root) {
    namespace fs = std::filesystem;
    fs::create_directories(root + "/bin");
    for (const std::string& folder : OutputFolders()) fs::create_directories(root + "/" + folder);
    for (const std::string& folder : DataFolders()) {
        const std::string built = std::string(V3_RUN_DIR) + "/" + folder;
#ifdef _WIN32
        fs::copy(built, root + "/" + folder, fs::copy_options::recursive);
#else
        fs::create_directory_symlink(built, root + "/" + folder);
#endif
    }
}

}  // namespace rundir
