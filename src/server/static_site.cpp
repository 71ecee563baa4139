/*
 * Serves files under folder_ for a URL path. The path is percent-decoded and split into pieces
 * that may not climb out of the folder, then joined under it. A path naming a folder is sent to
 * its index.html. The file is size-capped and read whole, with a content type taken from the file
 * name's ending.
 */
#include "server/static_site.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "server/url_query.h"

namespace server {

namespace {

// 64 MiB; a larger file is refused as if missing.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} << 20;

}  // namespace

bool StaticSite::Get(const std::string& urlPath, std::string* bytes, std::string* contentType) const {
    namespace fs = std::filesystem;
    std::string path;
    if (!PercentDecode(urlPath, false, &path) || path.empty() || path[0] != '/') return false;
    // Checked piece by piece after decoding: an encoded "%2e%2e" is caught too.
    std::string relative;
    std::istringstream pieces(path.substr(1));
    for (std::string piece; std::getline(pieces, piece, '/');) {
        if (piece == ".." || piece.find('\0') != std::string::npos || piece.find('\\') != std::string::npos)
            return false;
        // Empty and "." pieces are dropped: "/a//./b/" becomes "a/b", and "/" becomes the folder
        // itself, served as its index.html.
        if (piece.empty() || piece == ".") continue;
        relative += (relative.empty() ? "" : "/") + piece;
    }
    fs::path file = fs::path(folder_) / relative;
    std::error_code error;
    if (fs::is_directory(file, error)) file /= "index.html";
    // The error_code overloads throw nothing; a failed file_size returns the largest uintmax_t,
    // which fails the cap too.
    if (!fs::is_regular_file(file, error) || fs::file_size(file, error) > kMaxFileBytes || error) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    *contentType = ContentType(file.filename().string());
    // Reading to the end sets eof and fail, which are expected; only bad counts as a read failure.
    return !in.bad();
}

std::string StaticSite::ContentType(const std::string& path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".txt", "text/plain; charset=utf-8"},
    };
    // Endings compare case-sensitively and the first match wins, so "INDEX.HTML" falls through to
    // octet-stream.
    for (const auto& [ending, type] : kTypes) {
        const std::string end = ending;
        if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0) return type;
    }
    return "application/octet-stream";
}

}  // namespace server
