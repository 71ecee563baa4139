// One connection to the server: Boost.Beast reads each request (its body
// capped, the whole request due within a few seconds, so a slow sender is
// cut off), the handler answers it, and the connection stays for the
// next while the client keeps it alive. A request Beast cannot read is
// answered 400 (413 over the body's cap, 431 over the header's) and the
// connection closed.
#pragma once

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
// Answers a request from the client at address (its IP address as text).
using HttpHandler = std::function<HttpResponse(const HttpRequest&, const std::string& address)>;

struct HttpLimits {
    size_t bodyBytes = 0;
    size_t headerBytes = 16 * 1024;
    std::chrono::seconds requestTime{5};  // from a request's first byte (or the last answer) to its last
};

// A JSON error answer: status and {"error": sentence}.
HttpResponse ErrorResponse(boost::beast::http::status status, const std::string& sentence);

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket socket, const HttpHandler& handler, const HttpLimits& limits);

    // Reads the first request; the session keeps itself alive until closed.
    void Start();

private:
    void Read();
    void OnRead(boost::beast::error_code error);
    void Write(HttpResponse response, bool close);
    void OnWrite(bool close, boost::beast::error_code error);
    // Closes after the answer, reading what the client still sends for a
    // moment first, so the answer is not lost to a reset.
    void Linger();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::shared_ptr<HttpResponse> response_;
    const HttpHandler& handler_;
    HttpLimits limits_;
    std::string address_;
    std::array<char, 16 * 1024> drain_{};
    size_t drained_ = 0;
};

}  // namespace server
