/*
 * Listens on one TCP address and port and hands each accepted connection to a new HttpSession that
 * shares this server's handler and limits. Listen opens the acceptor and starts the accept loop,
 * in which each completed accept queues the next. When an accept fails for another reason, the
 * pause_ timer waits 100 ms before the loop tries again. Close shuts the acceptor and cancels that
 * timer, so neither path queues another accept.
 */
#include "server/http_server.h"

#include <memory>
#include <utility>

namespace server {

HttpServer::HttpServer(boost::asio::io_context& io, HttpHandler handler, HttpLimits limits)
    : acceptor_(io), pause_(io), handler_(std::move(handler)), limits_(limits) {}

bool HttpServer::Listen(const std::string& address, uint16_t port, std::string* error) {
    boost::system::error_code failure;
    // Each step runs only while no earlier one has failed, so *error reports the first failure,
    // whether a bad address text or a refused bind.
    const auto ip = boost::asio::ip::make_address(address, failure);
    const boost::asio::ip::tcp::endpoint endpoint(ip, port);
    if (!failure) acceptor_.open(endpoint.protocol(), failure);
    if (!failure) acceptor_.set_option(boost::asio::socket_base::reuse_address(true), failure);
    if (!failure) acceptor_.bind(endpoint, failure);
    if (!failure) acceptor_.listen(boost::asio::socket_base::max_listen_connections, failure);
    if (failure) {
        *error = "cannot listen on " + address + " port " + std::to_string(port) + " (" + failure.message() + ")";
        return false;
    }
    // The accept loop starts only once the socket listens.
    Accept();
    return true;
}

uint16_t HttpServer::Port() const {
    boost::system::error_code ignored;
    // With port 0 passed to Listen, this is how the port the system chose is learned.
    return acceptor_.local_endpoint(ignored).port();
}

void HttpServer::Close() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    // A pending pause is cancelled so its callback does not start a new accept.
    pause_.cancel();
}

void HttpServer::Accept() {
    acceptor_.async_accept([this](boost::system::error_code error, boost::asio::ip::tcp::socket socket) {
        // Close makes a pending accept finish with operation_aborted; the is_open test also
        // catches a close that lands after an accept already succeeded.
        if (error == boost::asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (!error) {
            // Each callback the session queues holds a shared_ptr to it, so it outlives this
            // temporary.
            std::make_shared<HttpSession>(std::move(socket), handler_, limits_)->Start();
            Accept();
            return;
        }
        // Out of descriptors or memory: a moment's pause, not a loop that
        // spins while the connections under way end.
        pause_.expires_after(std::chrono::milliseconds(100));
        pause_.async_wait([this](boost::system::error_code) {
            if (acceptor_.is_open()) Accept();
        });
    });
}

}  // namespace server
