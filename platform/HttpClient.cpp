#include "HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

constexpr size_t kMaxTextAnswer = 16 * 1024 * 1024;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

HttpError::Kind KindOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return HttpError::Kind::Socket;
    default:
        return HttpError::Kind::Other;
    }
}

}  // namespace

struct HttpClient::Transfer {
    HttpClient* client;
    const Sink* sink;
    std::string* text;
    bool overflow = false;
    bool sinkStopped = false;
    int64_t received = 0;

    long CurrentStatus() const
    {
        long status = 0;
        curl_easy_getinfo(client->curl_, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        const std::string line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            self->client->responseHeaders_.clear();  // a new answer (after a redirect or 100)
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            self->client->responseHeaders_[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        }
        return size * count;
    }

    static size_t OnData(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (self->CurrentStatus() >= 400)
            return bytes;  // an error page is not the content
        self->received += static_cast<int64_t>(bytes);
        if (self->text) {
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
        if (client->cancel_)
            return 1;
        if (client->progress_) {
            curl_off_t length = -1;
            curl_easy_getinfo(client->curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            const auto it = client->responseHeaders_.find("transfer-encoding");
            const bool chunked = it != client->responseHeaders_.end() &&
                                 Lower(it->second).find("chunked") != std::string::npos;
            if (!client->progress_(self->received, length, chunked))
                return 1;
        }
        return client->cancel_ ? 1 : 0;
    }
};

HttpClient::HttpClient()
{
    static std::once_flag once;
    static CURLcode initResult = CURLE_OK;
    std::call_once(once, [] { initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (initResult != CURLE_OK || !(curl_ = curl_easy_init()))
        throw HttpError(HttpError::Kind::Other, "unable to initialise the HTTP library");
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");  // keep cookies within this client
}

HttpClient::~HttpClient()
{
    curl_easy_cleanup(curl_);
}

void HttpClient::SetContentType(const std::string& type, const std::string& charset)
{
    headers_["Content-Type"] = charset.empty() ? type : type + "; charset=" + charset;
}

void HttpClient::ResetHeaders()
{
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
    Perform(url, nullptr, &sink, nullptr);
}

void HttpClient::Perform(const std::string& url, const std::string* body, const Sink* sink, std::string* text)
{
    CURL* curl = curl_;
    cancel_ = false;
    status_ = 0;
    responseHeaders_.clear();
    Transfer transfer{this, sink, text};
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile_.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
    // A read time-out: less than one byte a second for that long ends the transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (readTimeoutMs_ + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.empty() ? nullptr : userAgent_.c_str());
    curl_slist* headerList = nullptr;
    for (const auto& [name, value] : headers_)
        headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
    if (!headers_.count("Content-Type") && body)
        headerList = curl_slist_append(headerList, "Content-Type:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headerList);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
    if (code != CURLE_OK) {
        std::string message;
        if (transfer.overflow)
            message = "answer too long";
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            message = "transfer cancelled";
        else if (transfer.sinkStopped)
            message = "the receiver stopped the transfer";
        else
            message = errorText[0] ? errorText : curl_easy_strerror(code);
        throw HttpError(KindOf(code), message);
    }
    if (status_ >= 400)
        throw HttpError(HttpError::Kind::Protocol, "HTTP/1.1 " + std::to_string(status_), status_);
}
