/*
 * Runs one client connection as a chain of callbacks: Read, OnRead, Write, OnWrite, then back to
 * Read or on to Linger. Each queued operation captures shared_from_this, so the session lives
 * exactly as long as some read or write is pending. Each request is parsed with its own parser
 * under the body, header and time limits, answered by the handler, and written back. An answer
 * marked to close ends with a half-close and a bounded drain rather than an abrupt close.
 */
#include "server/http_session.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace server {

namespace http = boost::beast::http;

namespace {

// What a client may still send after an answer that closes, read and dropped.
constexpr size_t kMaxDrainBytes = size_t{1} << 20;

}  // namespace

// Built as HTTP/1.1; OnRead later sets the real version, and Write sets the length.
HttpResponse ErrorResponse(http::status status, const std::string& sentence) {
    HttpResponse response(status, 11);
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.body() = nlohmann::json{{"error", sentence}}.dump() + "\n";
    return response;
}

HttpSession::HttpSession(boost::asio::ip::tcp::socket socket, const HttpHandler& handler, const HttpLimits& limits)
    : stream_(std::move(socket)), handler_(handler), limits_(limits) {
    boost::system::error_code error;
    const auto remote = stream_.socket().remote_endpoint(error);
    // address_ stays empty if the peer is already gone; the handler then sees an empty address.
    if (!error) address_ = remote.address().to_string();
}

void HttpSession::Start() { Read(); }

void HttpSession::Read() {
    // A Beast parser reads one message, so each request gets a new one; buffer_ is kept because it
    // may already hold bytes of the next request.
    parser_.emplace();
    parser_->body_limit(limits_.bodyBytes);
    parser_->header_limit(static_cast<uint32_t>(limits_.headerBytes));
    // The timer spans the whole read, so a request trickled in slower than requestTime ends with a
    // timeout error and is closed below.
    stream_.expires_after(limits_.requestTime);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](boost::beast::error_code error, size_t) { self->OnRead(error); });
}

void HttpSession::OnRead(boost::beast::error_code error) {
    if (error == http::error::body_limit) {
        // The size is in whole KB by integer division: a 1048576-byte cap reads as 1024 KB.
        Write(ErrorResponse(http::status::payload_too_large, "The request's body is larger than this server takes (" +
                                                                 std::to_string(limits_.bodyBytes / 1024) + " KB)."),
              true);
        return;
    }
    if (error == http::error::header_limit) {
        Write(ErrorResponse(http::status::request_header_fields_too_large, "The request's header is too large."), true);
        return;
    }
    // A request Beast could not read as HTTP is answered; a connection
    // closed, cut off or timed out is only closed.
    if (error && error.category() == http::make_error_code(http::error::bad_method).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message) {
        Write(ErrorResponse(http::status::bad_request, "The request could not be read as HTTP."), true);
        return;
    }
    if (error) {
        stream_.socket().close(error);
        return;
    }
    // The version and keep-alive of the answer follow the request, whatever the handler set, and
    // prepare_payload fills Content-Length from the body.
    HttpRequest request = parser_->release();
    HttpResponse response = handler_(request, address_);
    response.version(request.version());
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    // A HEAD request is told the length of what a GET would get.
    if (request.method() == http::verb::head) {
        // The length is read after prepare_payload and put back after the body is cleared: a
        // 512-byte GET body gives a HEAD answer of Content-Length 512 and no body.
        const size_t size = response.body().size();
        response.body().clear();
        response.content_length(size);
    }
    Write(std::move(response), !request.keep_alive());
}

void HttpSession::Write(HttpResponse response, bool close) {
    // Forces "Connection: close" so the client knows this is the last answer.
    if (close) response.keep_alive(false);
    // Skipped when a length is set, so a HEAD answer keeps the length OnRead gave it instead of
    // the 0 its empty body would give.
    if (!response.has_content_length()) response.prepare_payload();
    // async_write needs the message alive until it completes, so it lives in a member rather than
    // on this stack.
    response_ = std::make_shared<HttpResponse>(std::move(response));
    stream_.expires_after(limits_.requestTime);
    http::async_write(stream_, *response_, [self = shared_from_this(), close](boost::beast::error_code error, size_t) {
        self->OnWrite(close, error);
    });
}

void HttpSession::OnWrite(bool close, boost::beast::error_code error) {
    // The written answer is freed before the next request or the drain.
    response_.reset();
    if (error) {
        stream_.socket().close(error);
        return;
    }
    if (close) {
        Linger();
        return;
    }
    Read();
}

void HttpSession::Linger() {
    boost::beast::error_code ignored;
    // Sends FIN so the client sees the answer's end, then reads and drops whatever it still sends
    // until it closes, errors or times out. Each read re-arms a 2 s timer, and kMaxDrainBytes
    // bounds the total kept reading.
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::chrono::seconds(2));
    stream_.async_read_some(boost::asio::buffer(drain_),
                            [self = shared_from_this()](boost::beast::error_code error, size_t got) {
                                self->drained_ += got;
                                if (error || self->drained_ > kMaxDrainBytes) {
                                    self->stream_.socket().close(error);
                                    return;
                                }
                                self->Linger();
                            });
}

}  // namespace server
