// The server's command line:
//   vantora3-server --port N --data DIR [--site DIR] [--address IP]
// (--port 0: a free port the system picks; --address: 127.0.0.1 unless
// given, the server standing behind a reverse proxy). The checker's child
// is started with kVerifyChildOption FILE alone.
#pragma once

#include <cstdint>
#include <string>

namespace server {

struct ServerOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 0;
    std::string data;
    std::string site;        // empty: no page served
    std::string verifyFile;  // set: the process is a checker's child
};

// Reads argc/argv into *options; false and why in *error (a line with the usage).
bool ReadServerOptions(int argc, const char* const* argv, ServerOptions* options, std::string* error);

}  // namespace server
