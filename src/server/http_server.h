// The server's listening socket: accepts connections on an address and
// port (0: one the system picks) and gives each to an HttpSession. Runs on
// the io_context it is given; Close stops the accepting.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <string>

#include "server/http_session.h"

namespace server {

class HttpServer {
public:
    HttpServer(boost::asio::io_context& io, HttpHandler handler, HttpLimits limits);

    // Starts listening; false and why in *error.
    bool Listen(const std::string& address, uint16_t port, std::string* error);
    // The port it listens on.
    uint16_t Port() const;
    // Stops accepting (connections under way finish as the io_context runs).
    void Close();

private:
    void Accept();

    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_;
    HttpHandler handler_;
    HttpLimits limits_;
};

}  // namespace server
