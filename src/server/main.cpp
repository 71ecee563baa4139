// vantora3-server: the verified score table. Serves the API (score_api.h)
// and the page's site over HTTP, keeps the table in an SQLite file in its
// data folder, and checks every submitted replay in a child process of its
// own program (verifier.h), which must lie in the game's bin folder (the
// checker reads the game's art from "../GFX"). SIGTERM or SIGINT stop it
// cleanly, status 0; a check under way goes back to the queue.
#include <signal.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "server/http_server.h"
#include "server/rate_limiter.h"
#include "server/score_api.h"
#include "server/server_options.h"
#include "server/sqlite_storage.h"
#include "server/static_site.h"
#include "server/verifier.h"
#include "server/verify_child.h"

namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr, "vantora3-server: %s\n", why.c_str());
    return 1;
}

// The checker's limits; a test may shorten the wall-clock bound
// (TEST_V3_SERVER_WALL_SECONDS) to see a check that never ends killed.
server::VerifierLimits TEST_Limits() {
    server::VerifierLimits limits;
    if (const char* wall = std::getenv("TEST_V3_SERVER_WALL_SECONDS")) limits.wallSeconds = std::atoi(wall);
    return limits;
}

// Runs the server with options until a signal stops it; the exit code.
int Serve(const server::ServerOptions& options) {
    std::string error;
    namespace fs = std::filesystem;
    std::error_code failure;
    const std::string work = options.data + "/work";
    fs::create_directories(work, failure);
    if (failure) return Fail(options.data + ": cannot be made (" + failure.message() + ")");
    if (!options.site.empty() && !fs::is_directory(options.site, failure))
        return Fail(options.site + ": no such folder for the site");
    const fs::path program = fs::read_symlink("/proc/self/exe", failure);
    if (failure) return Fail("cannot find its own program (" + failure.message() + ")");

    std::unique_ptr<server::SqliteStorage> storage =
        server::SqliteStorage::Open(options.data + "/scores.sqlite", &error);
    if (!storage) return Fail(error);

    // A broken connection is an error on its socket, not a signal.
    signal(SIGPIPE, SIG_IGN);
    boost::asio::io_context io;
    server::Verifier verifier(*storage, program.string(), work, TEST_Limits());
    server::RateLimiter limiter(server::kSubmissionsPerMinute);
    const server::StaticSite site(options.site);
    server::ScoreApi api(*storage, limiter, options.site.empty() ? nullptr : &site, [&verifier] { verifier.Nudge(); });
    server::HttpLimits limits;
    limits.bodyBytes = server::kMaxBodyBytes;
    server::HttpServer http(
        io,
        [&api](const server::HttpRequest& request, const std::string& address) { return api.Handle(request, address); },
        limits);
    if (!http.Listen(options.address, options.port, &error)) return Fail(error);

    boost::asio::signal_set stops(io, SIGTERM, SIGINT);
    stops.async_wait([&](const boost::system::error_code&, int) {
        http.Close();
        io.stop();
    });
    verifier.Start();
    const std::string host =
        options.address.find(':') != std::string::npos ? "[" + options.address + "]" : options.address;
    std::printf("vantora3-server: listening on http://%s:%u/, data in %s\n", host.c_str(),
                static_cast<unsigned>(http.Port()), options.data.c_str());
    std::fflush(stdout);
    io.run();
    // A check under way is killed and its entry waits for the next start.
    verifier.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    server::ServerOptions options;
    std::string error;
    if (!server::ReadServerOptions(argc, argv, &options, &error)) return Fail(error);
    if (!options.verifyFile.empty()) return server::RunVerifyChild(options.verifyFile);
    // Asio reports what the system refuses it (no memory, no descriptor
    // left) by throwing: said and ended here.
    try {
        return Serve(options);
    } catch (const std::exception& failure) {
        return Fail(failure.what());
    }
}
