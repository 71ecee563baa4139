/*
 * Turns the command line into ServerOptions by reading options as name-value pairs, after first
 * checking for the checker's child form. It stops at the first bad pair and leaves one sentence in
 * *error.
 */
#include "server/server_options.h"

#include <cstdlib>
#include <cstring>

#include "server/verify_child.h"

namespace server {

bool ReadServerOptions(int argc, const char* const* argv, ServerOptions* options, std::string* error) {
    const std::string usage = "usage: vantora3-server --port N --data DIR [--site DIR] [--address IP]";
    // Only exactly two arguments with kVerifyChildOption first make a checker's child; every other
    // field keeps its default and the pairs are never read.
    if (argc == 3 && std::strcmp(argv[1], kVerifyChildOption) == 0) {
        options->verifyFile = argv[2];
        return true;
    }
    bool havePort = false;
    // Options go two at a time, so a repeated option keeps its last value; "--port 8080 --data"
    // stops at i = 3 with "--data needs a value".
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            *error = option;
            *error += " needs a value; ";
            *error += usage;
            return false;
        }
        const std::string value = argv[i + 1];
        if (option == "--port") {
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            // The end pointer must reach the terminator, so "80x" and "" are refused; "-1" and
            // "70000" fail the range.
            if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
                *error = "--port takes a number from 0 to 65535, not \"" + value + "\"";
                return false;
            }
            options->port = static_cast<uint16_t>(port);
            havePort = true;
        } else if (option == "--data") {
            options->data = value;
        } else if (option == "--site") {
            options->site = value;
        } else if (option == "--address") {
            options->address = value;
        } else {
            *error = "unknown option ";
            *error += option;
            *error += "; ";
            *error += usage;
            return false;
        }
    }
    if (!havePort || options->data.empty()) {
        *error = usage;
        return false;
    }
    return true;
}

}  // namespace server
