/*
 * Fetches one document by HTTP GET without blocking, by driving a libcurl easy handle through a
 * multi handle. Start() clears the previous outcome, checks the arguments and queues the transfer;
 * Poll() then moves it along, during which OnBody() collects bytes, and Finish() turns the end of
 * the transfer into a result. Each failure goes through Fail(), and the handles are freed in
 * Release(), which runs before the outcome is recorded. The handles exist only while a transfer
 * runs, so running_ and done_ are not true together.
 */
#include "engine/io/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

constexpr long kMaxRedirects = 5;
// Loopback never goes through a proxy, whatever the environment says.
constexpr const char* kNoProxy = "localhost,127.0.0.1,::1";

// Changes only A-Z, so the outcome does not depend on the locale, as it could with tolower.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// %g drops trailing zeros, so 10.0 reads "10" and 2.5 reads "2.5" in the time-out message.
std::string FormatSeconds(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", seconds);
  return buffer;
}

}  // namespace

WebRequest::WebRequest() {
  // libcurl counts these calls, so each object pairs its own init with one cleanup and several
  // requests can coexist.
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

WebRequest::~WebRequest() {
  // The handles must be gone before the global cleanup, which may tear down what they rely on.
  Release();
  curl_global_cleanup();
}

bool WebRequest::IsAcceptedUrl(std::string_view url, bool allowFileUrls) {
  if (url.empty()) return false;
  for (char c : url) {
    // Control characters and spaces have no place in an address; libcurl would otherwise pass
    // some of them on to the server.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  // libcurl's own parser judges the address, so this check and the transfer agree on where the
  // scheme and host end. With flags of 0, text without a scheme, such as "example.com/a", is
  // refused rather than guessed at.
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return false;
  const std::string text(url);
  bool accepted = false;
  if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme != nullptr) {
      const std::string lower = LowerAscii(scheme);
      if (lower == "http" || lower == "https") {
        char* host = nullptr;
        accepted = curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr &&
                   host[0] != '\0';
        // Strings from curl_url_get belong to the caller and need curl_free, which accepts null;
        // this covers the failed lookup too.
        curl_free(host);
      } else if (lower == "file") {
        accepted = allowFileUrls;
      }
    }
    curl_free(scheme);
  }
  curl_url_cleanup(parsed);
  return accepted;
}

bool WebRequest::Start(std::string_view url, double timeoutSeconds, std::size_t maxBodyBytes) {
  // Drops a running transfer first, since its handles hold a pointer to this object and would go
  // on writing into body_.
  Release();
  result_ = WebResponse{};
  body_.clear();
  body_.shrink_to_fit();
  overCap_ = false;
  done_ = false;
  maxBodyBytes_ = maxBodyBytes;
  timeoutSeconds_ = timeoutSeconds;

  // Refused() has already recorded the reason through Fail(), so the request counts as done here.
  if (Refused(url, timeoutSeconds)) return false;

  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  if (multi_ == nullptr || easy_ == nullptr) {
    // Only one of the two handles may exist at this point; Release() tests each for null.
    Release();
    Fail(WebRequestError::InvalidRequest, "libcurl could not set up a transfer");
    return false;
  }

  // Lets a file: address use only the file protocol and a web address only http and https.
  // substr() shortens the count for a shorter address, so no length test is needed.
  const bool isFile = LowerAscii(url.substr(0, 5)) == "file:";
  const std::string text(url);
  // Capped at the largest 32-bit value because long has 32 bits on some platforms. Rounding up
  // with a floor of 1 matters since libcurl reads 0 as no limit: 0.0004 seconds is 0.4 ms and
  // becomes 1 ms.
  const double limitMs = std::min(timeoutSeconds * 1000.0, 2147483647.0);
  const long timeoutMs = std::max(1L, static_cast<long>(std::ceil(limitMs)));
  // libcurl writes here during the transfer, so the buffer is a member and must not be resized
  // until Release(). The zero fill makes it read as an empty string if no message is written.
  errorBuffer_.assign(CURL_ERROR_SIZE + 1, '\0');

  CURL* easy = easy_;
  curl_easy_setopt(easy, CURLOPT_URL, text.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, isFile ? "file" : "http,https");
  // A redirect may not lead to a file: address, even when AllowFileUrls(true) was called.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(easy, CURLOPT_NOPROXY, kNoProxy);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tankworks");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_.data());
  // A declared length above the cap is refused before any of the body is read.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    Release();
    Fail(WebRequestError::InvalidRequest, "libcurl could not start the transfer");
    return false;
  }
  running_ = true;
  return true;
}

std::size_t WebRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& request = *static_cast<WebRequest*>(self);
  const std::size_t bytes = size * count;
  // Relies on body_ never exceeding the cap, so the subtraction cannot wrap, whereas adding the
  // sizes first might. With a cap of 100 and 90 bytes held, 10 more fit and 11 stop the transfer.
  if (bytes > request.maxBodyBytes_ - request.body_.size()) {
    request.overCap_ = true;
    return 0;  // anything but `bytes` makes libcurl abort the transfer
  }
  const std::size_t needed = request.body_.size() + bytes;
  if (needed > request.body_.capacity()) {
    // Grow geometrically, but never past the cap.
    request.body_.reserve(
        std::min(std::max(needed, request.body_.capacity() * 2), request.maxBodyBytes_));
  }
  request.body_.insert(request.body_.end(), data, data + bytes);
  return bytes;
}

void WebRequest::Poll() {
  if (!running_) return;
  int stillRunning = 0;
  const CURLMcode code = curl_multi_perform(multi_, &stillRunning);
  if (code != CURLM_OK) {
    Release();
    Fail(WebRequestError::Transport, std::string("libcurl failed: ") + curl_multi_strerror(code));
    return;
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    // Finish() frees the multi handle that owns this message, so the loop must return at once and
    // not read the queue again.
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
      Finish(message->data.result);
      return;
    }
  }
}

void WebRequest::Finish(int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  long status = 0;
  // The status and the error text are read before Release(), as the status lives in the easy
  // handle.
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  std::string detail = errorBuffer_.empty() ? std::string() : std::string(errorBuffer_.data());
  Release();
  result_.status = status;

  // Tested first because a body stopped by OnBody() reaches here as a write error, which would
  // otherwise be reported as Transport. The other code means the declared length was already too
  // large.
  if (overCap_ || code == CURLE_FILESIZE_EXCEEDED) {
    body_.clear();
    Fail(WebRequestError::TooLarge,
         "the response is larger than " + std::to_string(maxBodyBytes_) + " bytes");
    return;
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    body_.clear();
    Fail(WebRequestError::Timeout,
         "no complete response within " + FormatSeconds(timeoutSeconds_) + " seconds");
    return;
  }
  if (code != CURLE_OK) {
    body_.clear();
    std::string error = curl_easy_strerror(code);
    if (!detail.empty()) error += " (" + detail + ")";
    Fail(WebRequestError::Transport, error);
    return;
  }

  // A file: transfer has no status; anything served over HTTP must be a 2xx answer. An error
  // page is not the document asked for, so its body is dropped.
  if (status != 0 && (status < 200 || status > 299)) {
    body_.clear();
    Fail(WebRequestError::HttpStatus, "HTTP status " + std::to_string(status));
    return;
  }
  result_.body.assign(body_.begin(), body_.end());
  body_.clear();
  body_.shrink_to_fit();
  result_.success = true;
  done_ = true;
}

void WebRequest::Abort() {
  // A finished request keeps its result; only a running one turns into Aborted.
  if (!running_) return;
  Release();
  body_.clear();
  Fail(WebRequestError::Aborted, "the request was aborted");
}

// Leaves result_.status alone, so after a 404 the caller can read both the HttpStatus kind and the
// number.
void WebRequest::Fail(WebRequestError kind, std::string error) {
  result_.success = false;
  result_.errorKind = kind;
  result_.error = std::move(error);
  done_ = true;
}

// Can be called in any state, even twice, because the pointers are reset to null. The easy handle
// is detached from the multi handle before either is freed, the order libcurl asks for. Results
// and the received body are left untouched.
void WebRequest::Release() {
  running_ = false;
  if (multi_ != nullptr && easy_ != nullptr) curl_multi_remove_handle(multi_, easy_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  easy_ = nullptr;
  multi_ = nullptr;
}

}  // namespace engine
