// The score server as a user starts it, for the tests: its program with
// --port 0 and a data folder, stdout and stderr into files beside, the
// port read from the line it prints; an HTTP client on Boost.Beast (one
// request a connection) and a raw socket for what no client would send.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "temp_directory.h"

#include <gtest/gtest.h>

namespace servertest {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Waits for done() with a generous bound: true once it holds.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class ServerProcess {
public:
    // Starts the server on data (environment: extra NAME=VALUE settings);
    // false when it does not say it listens.
    // site: the page's folder ("" for none).
    bool Start(const std::string& data, const std::vector<std::pair<std::string, std::string>>& environment = {},
               const std::string& site = "") {
        static int runs = 0;
        out_ = data + ".out" + std::to_string(++runs);
        err_ = data + ".err" + std::to_string(runs);
        port_ = 0;
        line_.clear();
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            if (std::freopen(out_.c_str(), "w", stdout) == nullptr ||
                std::freopen(err_.c_str(), "w", stderr) == nullptr)
                _exit(126);
            if (site.empty())
                execl(V3_SERVER_EXE, V3_SERVER_EXE, "--port", "0", "--data", data.c_str(), static_cast<char*>(nullptr));
            execl(V3_SERVER_EXE, V3_SERVER_EXE, "--port", "0", "--data", data.c_str(), "--site", site.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string prefix = "vantora3-server: listening on http://127.0.0.1:";
        return WaitFor([&] {
                   const std::string line = ReadText(out_);
                   if (line.rfind(prefix, 0) != 0 || line.find('\n') == std::string::npos) return !Running();
                   port_ = static_cast<uint16_t>(std::atoi(line.c_str() + prefix.size()));
                   line_ = line;
                   return true;
               }) &&
               port_ != 0;
    }

    bool Running() {
        if (pid_ <= 0) return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = 0;
        return pid_ > 0;
    }

    // Sends sig and waits for the end: the exit status, or -1 for a
    // process killed by a signal.
    int Stop(int sig) {
        if (pid_ <= 0) return -2;
        kill(pid_, sig);
        waitpid(pid_, &status_, 0);
        pid_ = 0;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

    ~ServerProcess() { Stop(SIGKILL); }

    // The exit status of a server that ended by itself (-1: by a signal).
    int ExitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    uint16_t Port() const { return port_; }
    const std::string& Line() const { return line_; }
    std::string Stderr() const { return ReadText(err_); }

private:
    pid_t pid_ = 0;
    int status_ = 0;
    uint16_t port_ = 0;
    std::string out_, err_, line_;
};

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
    nlohmann::json json;  // the body read as JSON (discarded where it is none)

    // A header's value ("" without it).
    std::string Header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? "" : found->second;
    }
};

// One request over loopback, from the address from (another of loopback's
// 127.0.0.0/8 stands for another client).
inline Reply Http(uint16_t port, boost::beast::http::verb method, const std::string& target,
                  const std::string& body = "", const std::map<std::string, std::string>& headers = {},
                  const std::string& from = "127.0.0.1") {
    namespace http = boost::beast::http;
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.socket().open(boost::asio::ip::tcp::v4());
    stream.socket().bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(from), 0));
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers) request.set(name, value);
    request.body() = body;
    request.prepare_payload();
    boost::beast::error_code error;
    http::write(stream, request, error);
    // (A body refused at its header may be cut while still being sent: the answer is read all the same.)
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 << 20);
    http::read(stream, buffer, parser, error);
    Reply reply;
    if (error) return reply;
    const auto& response = parser.get();
    reply.status = static_cast<int>(response.result_int());
    for (const auto& field : response) reply.headers[std::string(field.name_string())] = std::string(field.value());
    reply.body = response.body();
    reply.json = nlohmann::json::parse(reply.body, nullptr, false);
    return reply;
}

// Sends bytes on a raw connection, then reads until the server closes it
// (bound: a generous wait); what came back, and *closed whether it closed.
inline std::string Raw(uint16_t port, const std::string& bytes, bool* closed,
                       std::chrono::seconds bound = std::chrono::seconds(60)) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    *closed = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        if (!bytes.empty()) (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            pollfd wait{fd, POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                *closed = true;
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return got;
}

// A test with a server of its own: a folder of its own (data/ in it for
// the server), the server killed and the folder removed afterwards.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = tempdir::Make("vantora3-server");
        ASSERT_NE(root, "");
        data = root + "/data";
    }
    void TearDown() override {
        server.Stop(SIGKILL);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string root, data;
    ServerProcess server;
};

}  // namespace servertest
