#pragma once
// An HTTPS client for one exchange at a time: TLS 1.2 or later with the peer's certificate and host
// name verified, HTTP/1.1, redirects followed (HTTPS only), cookies kept, bounded connect and read
// waits, a progress hook that can cancel, and Disconnect() from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

class HttpError : public std::runtime_error {
public:
    enum class Kind {
        Socket,    // the connection could not be made or broke
        Protocol,  // the server answered with an error status
        Other,     // time-outs, TLS failures, cancellation and the rest
    };
    HttpError(Kind kind, const std::string& message, long status = 0)
        : std::runtime_error(message),
          kind(kind),
          status(status)
    {}
    Kind kind;
    long status;
};

class HttpClient {
public:
    // count: bytes received so far; contentLength: the announced length, -1 when unknown; chunked:
    // the answer comes in chunked transfer encoding. Return false to cancel the transfer.
    using Progress = std::function<bool(int64_t count, int64_t contentLength, bool chunked)>;
    // Receives the body of a successful answer; return false to stop (the transfer then fails).
    using Sink = std::function<bool(const char* data, size_t size)>;

    static constexpr long kConnectTimeoutMs = 7500;
    static constexpr long kReadTimeoutMs = 5000;

    HttpClient();  // throws HttpError when the library cannot be set up
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Trusted certificates: the system's by default; a PEM file instead (tests use their own CA).
    void SetCaFile(const std::string& path) { caFile_ = path; }
    void SetConnectTimeoutMs(long ms) { connectTimeoutMs_ = ms; }
    void SetReadTimeoutMs(long ms) { readTimeoutMs_ = ms; }

    void SetUserAgent(const std::string& agent) { userAgent_ = agent; }
    void SetContentType(const std::string& type, const std::string& charset);
    void SetHeader(const std::string& name, const std::string& value) { headers_[name] = value; }
    // Back to the defaults: no user agent, content type or custom headers.
    void ResetHeaders();
    void SetProgress(Progress progress) { progress_ = std::move(progress); }

    // POSTs the body and returns the answer's text. Throws HttpError; an answer with status 400 or
    // above is a Protocol error whose status is also left in StatusCode().
    std::string Post(const std::string& url, const std::string& body);
    // GETs into the sink; the sink sees nothing of an error answer.
    void Get(const std::string& url, const Sink& sink);

    long StatusCode() const { return status_; }
    // A header of the last answer (name without regard to case); empty when absent.
    std::string ResponseHeader(const std::string& name) const;

    // Cancels the running transfer (any thread); the next transfer runs normally.
    void Disconnect() { cancel_ = true; }

private:
    struct Transfer;
    void Perform(const std::string& url, const std::string* body, const Sink* sink, std::string* text);

    void* curl_ = nullptr;
    std::string caFile_;
    long connectTimeoutMs_ = kConnectTimeoutMs;
    long readTimeoutMs_ = kReadTimeoutMs;
    std::string userAgent_;
    std::map<std::string, std::string> headers_;
    Progress progress_;
    long status_ = 0;
    std::map<std::string, std::string> responseHeaders_;  // lower-case names
    std::atomic<bool> cancel_{false};
};
