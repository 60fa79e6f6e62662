/*
 * Runs blocking HTTPS requests through a libcurl that is loaded at run time. Post and Get both go
 * through Perform, which clears what the last request left, sets up the client's one curl handle
 * and hands a Transfer on its stack to the callbacks. During the transfer these store the headers,
 * pass the body on to a string or a sink, and watch for cancelling. A callback that stops the
 * transfer only leaves a mark or a return value; Perform turns it into an HttpError once curl has
 * returned.
 */
#include "HttpClient.h"

#include "DynLib.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <type_traits>

namespace {

// Bounds only answers collected in memory; what goes to a sink has no limit here.
constexpr size_t kMaxTextAnswer = 16 * 1024 * 1024;

std::string Lower(std::string text)
{
    // The unsigned char matters: tolower is undefined for the negative values a plain char can
    // hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // For " a b\r\n" first is 1 and the last kept character is at 3, so 3 - 1 + 1 = 3 characters
    // remain.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The HTTP library is loaded on the first client, not with the program: it brings some thirty
// libraries of its own (TLS, Kerberos, LDAP, ...) that a start without an update check never needs.
struct CurlApi {
    // Bind casts the address it finds to the type declared here without a check, so each signature
    // must match libcurl's own, the variadic ones included.
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// nullptr when the library or one of its functions is missing. Loaded once and kept: curl's global
// state must outlive every client.
const CurlApi* LoadCurl()
{
    // The initialiser runs once even with several threads, and a failure is remembered too: later
    // calls get nullptr without another try.
    static const CurlApi* api = []() -> const CurlApi* {
        static DynLib* lib = new DynLib;  // never unloaded: its state outlives every user
        if (!lib->Load("libcurl.so.4"))
            return nullptr;
        static CurlApi a;
        bool whole = true;
        // Bind stands before whole, so it still runs after an earlier miss, and whole stays false
        // once it is false.
        auto get = [&](auto& fn, const char* name) { whole = lib->Bind(fn, name) && whole; };
        get(a.global_init, "curl_global_init");
        get(a.easy_init, "curl_easy_init");
        get(a.easy_cleanup, "curl_easy_cleanup");
        get(a.easy_setopt, "curl_easy_setopt");
        get(a.easy_perform, "curl_easy_perform");
        get(a.easy_getinfo, "curl_easy_getinfo");
        get(a.easy_strerror, "curl_easy_strerror");
        get(a.slist_append, "curl_slist_append");
        get(a.slist_free_all, "curl_slist_free_all");
        return whole ? &a : nullptr;
    }();
    return api;
}

const CurlApi& Curl()
{
    // Needs a successful LoadCurl; the constructor makes sure of that before any other method can
    // get here.
    return *LoadCurl();
}

HttpError::Kind KindOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return HttpError::Kind::Socket;
    // Time-outs and TLS failures land here as well, not under Socket.
    default: return HttpError::Kind::Other;
    }
}

}  // namespace

// The state of one request, valid only while Perform runs. The pointers are borrowed; Post sets
// text and Get sets sink, so one of the two is null.
struct HttpClient::Transfer {
    HttpClient* client;
    const Sink* sink;
    std::string* text;
    bool overflow = false;
    bool sinkStopped = false;
    int64_t received = 0;

    long CurrentStatus() const
    {
        // Must be a long: curl writes through the pointer as that type, and the variadic call
        // cannot convert. status_ is not yet filled while the transfer runs.
        long status = 0;
        Curl().easy_getinfo(client->curl_, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        const std::string line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            self->client->responseHeaders_.clear();  // a new answer (after a redirect or 100)
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            // Splits at the first colon only, so "X-Time: 10:20" is stored as "x-time" with
            // "10:20". A repeated name keeps its last value.
            self->client->responseHeaders_[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        }
        return size * count;
    }

    static size_t OnData(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        // Reporting the bytes as taken lets the transfer end normally, so Perform can report the
        // status instead of a write error.
        if (self->CurrentStatus() >= 400)
            return bytes;  // an error page is not the content
        self->received += static_cast<int64_t>(bytes);
        if (self->text) {
            // Tested before appending, so the text never grows past the limit; an answer of
            // exactly that size still passes.
            if (self->text->size() + bytes > kMaxTextAnswer) {
                self->overflow = true;
                return 0;
            }
            self->text->append(data, bytes);
        } else if (self->sink && !(*self->sink)(data, bytes)) {
            self->sinkStopped = true;
            return 0;
        }
        return bytes;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<Transfer*>(user);
        HttpClient* client = self->client;
        // curl calls this also while no data arrives, so a stalled transfer can be cancelled. A
        // non-zero result makes easy_perform return CURLE_ABORTED_BY_CALLBACK.
        if (client->cancel_)
            return 1;
        if (client->progress_) {
            // Stays -1 when the server names no length.
            curl_off_t length = -1;
            Curl().easy_getinfo(client->curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            const auto it = client->responseHeaders_.find("transfer-encoding");
            const bool chunked =
                it != client->responseHeaders_.end() && Lower(it->second).find("chunked") != std::string::npos;
            if (!client->progress_(self->received, length, chunked))
                return 1;
        }
        // Read again because cancel_ may have been set while the progress callback ran.
        return client->cancel_ ? 1 : 0;
    }
};

HttpClient::HttpClient()
{
    static std::once_flag once;
    static CURLcode initResult = CURLE_OK;
    std::call_once(once, [] { initResult = LoadCurl() ? Curl().global_init(CURL_GLOBAL_DEFAULT) : CURLE_FAILED_INIT; });
    // The order matters: Curl() dereferences the loaded table, which is null if loading failed,
    // and initResult then stops the test first.
    if (initResult != CURLE_OK || !(curl_ = Curl().easy_init()))
        throw HttpError(HttpError::Kind::Other, "unable to initialise the HTTP library");
    Curl().easy_setopt(curl_, CURLOPT_COOKIEFILE, "");  // keep cookies within this client
}

HttpClient::~HttpClient()
{
    Curl().easy_cleanup(curl_);
}

void HttpClient::SetContentType(const std::string& type, const std::string& charset)
{
    headers_["Content-Type"] = charset.empty() ? type : type + "; charset=" + charset;
}

void HttpClient::ResetHeaders()
{
    // Only the request side is cleared; the last answer's headers stay readable.
    headers_.clear();
    userAgent_.clear();
}

std::string HttpClient::ResponseHeader(const std::string& name) const
{
    const auto it = responseHeaders_.find(Lower(name));
    return it == responseHeaders_.end() ? std::string() : it->second;
}

std::string HttpClient::Post(const std::string& url, const std::string& body)
{
    std::string text;
    Perform(url, &body, nullptr, &text);
    return text;
}

void HttpClient::Get(const std::string& url, const Sink& sink)
{
    // Pieces the sink has already received are not taken back when the request fails later.
    Perform(url, nullptr, &sink, nullptr);
}

void HttpClient::Perform(const std::string& url, const std::string* body, const Sink* sink, std::string* text)
{
    CURL* curl = curl_;
    // Cleared first, so that a cancel, status or header of the previous request is not taken for
    // this one's.
    cancel_ = false;
    status_ = 0;
    responseHeaders_.clear();
    Transfer transfer{this, sink, text};
    char errorText[CURL_ERROR_SIZE] = {};

    Curl().easy_setopt(curl, CURLOPT_URL, url.c_str());
    Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // The first address and the redirects have separate protocol lists, so the limit to https is
    // given twice.
    Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    Curl().easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // This is the lowest version accepted, not the only one.
    Curl().easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile_.empty())
        Curl().easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
    Curl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
    // A read time-out: less than one byte a second for that long ends the transfer.
    Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl counts whole seconds, so the value is rounded up: 1500 ms gives 2. The minimum of 1
    // matters because 0 would switch the time-out off.
    Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (readTimeoutMs_ + 999) / 1000));
    // The handle keeps its options between requests; nullptr takes back an agent set for an
    // earlier one.
    Curl().easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.empty() ? nullptr : userAgent_.c_str());
    curl_slist* headerList = nullptr;
    for (const auto& [name, value] : headers_)
        headerList = Curl().slist_append(headerList, (name + ": " + value).c_str());
    // A name with nothing after the colon makes curl leave out the form type it would otherwise
    // add to a POST.
    if (!headers_.count("Content-Type") && body)
        headerList = Curl().slist_append(headerList, "Content-Type:");
    Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    if (body) {
        Curl().easy_setopt(curl, CURLOPT_POST, 1L);
        // curl does not copy the body, so it must live until easy_perform returns. The explicit
        // size lets it contain zero bytes.
        Curl().easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        Curl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
        // Puts the handle back to GET after an earlier Post.
        Curl().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    Curl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    Curl().easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    Curl().easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Without this curl never calls OnProgress, and cancelling would have no effect.
    Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = Curl().easy_perform(curl);
    Curl().slist_free_all(headerList);
    // Read before the result is judged, so status_ is also set when the transfer failed midway.
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
    if (code != CURLE_OK) {
        std::string message;
        // Overflow and a stopped sink both reach here as curl's general write error; the marks
        // tell them apart.
        if (transfer.overflow)
            message = "answer too long";
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            message = "transfer cancelled";
        else if (transfer.sinkStopped)
            message = "the receiver stopped the transfer";
        else
            message = errorText[0] ? errorText : Curl().easy_strerror(code);
        throw HttpError(KindOf(code), message);
    }
    // curl counts a 404 as a completed transfer, so the status needs its own test; the message
    // then reads "HTTP/1.1 404".
    if (status_ >= 400)
        throw HttpError(HttpError::Kind::Protocol, "HTTP/1.1 " + std::to_string(status_), status_);
}
