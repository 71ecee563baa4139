// The page's site served from a folder: a request's path, decoded, names a
// file inside the folder and nothing outside it (no "..", no NUL); a
// folder's index.html stands for the folder. Files are read whole (the
// page's largest is a few megabytes), with a content type by their ending.
#pragma once

#include <string>
#include <utility>

namespace server {

class StaticSite {
public:
    explicit StaticSite(std::string folder) : folder_(std::move(folder)) {}

    // The file the URL path (before any '?') names: its bytes and content
    // type; false when there is none to give.
    bool Get(const std::string& urlPath, std::string* bytes, std::string* contentType) const;

    // The content type of a file named path.
    static std::string ContentType(const std::string& path);

private:
    std::string folder_;
};

}  // namespace server
