#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class WebRequestError {
  None,
  InvalidRequest,  // refused before anything was sent: bad address, scheme or arguments
  Transport,       // no complete answer: connection refused or reset, body cut short, DNS
  HttpStatus,      // the server answered with a status outside 200-299
  Timeout,         // the whole transfer took longer than the time-out
  TooLarge,        // the body is larger than the cap
  Aborted,
};

struct WebResponse {
  bool success = false;
  long status = 0;  // HTTP status of the final answer; 0 when none arrived (or for file:)
  std::string body;
  WebRequestError errorKind = WebRequestError::None;
  std::string error;  // a readable reason, empty on success
};

// One HTTP GET on libcurl's multi interface. Nothing blocks and no thread of ours is involved:
// the owner calls Poll() once per frame until isDone(), then reads result().
//
// Only http and https addresses are accepted (redirects too, at most five); file: addresses
// only after AllowFileUrls(true), for tables shipped with the game. The body is capped: a
// larger answer is aborted as soon as it passes the cap, so it never costs more memory than that.
class WebRequest {
 public:
  static constexpr std::size_t kDefaultMaxBodyBytes = 4u * 1024u * 1024u;

  WebRequest();
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  void AllowFileUrls(bool allow) { allowFileUrls_ = allow; }

  // Starts a GET, abandoning any transfer still running. Returns false when the request is
  // refused at once; it is then done, with the reason in result().
  bool Start(std::string_view url, double timeoutSeconds,
             std::size_t maxBodyBytes = kDefaultMaxBodyBytes);
  // Advances the transfer without waiting. Cheap when nothing is running.
  void Poll();
  // Stops a running transfer; the result becomes an Aborted error.
  void Abort();

  bool isRunning() const { return running_; }
  bool isDone() const { return done_; }
  const WebResponse& result() const { return result_; }

  // Whether `url` is an address this request would fetch (scheme, host and syntax).
  static bool IsAcceptedUrl(std::string_view url, bool allowFileUrls = false);

 private:
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  void Finish(int curlCode);
  void Fail(WebRequestError kind, std::string error);
  void Release();
  // The checks every transport makes before it starts: fails the request and returns true when
  // the address or the time-out is refused.
  bool Refused(std::string_view url, double timeoutSeconds) {
    if (!IsAcceptedUrl(url, allowFileUrls_)) {
      Fail(WebRequestError::InvalidRequest, allowFileUrls_
                                                ? "only http, https and file addresses are fetched"
                                                : "only http and https addresses are fetched");
      return true;
    }
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds <= 0) {
      Fail(WebRequestError::InvalidRequest, "the time-out must be a positive number of seconds");
      return true;
    }
    return false;
  }

  void* multi_ = nullptr;  // CURLM*
  void* easy_ = nullptr;   // CURL*
  bool allowFileUrls_ = false;
  bool running_ = false;
  bool done_ = false;
  bool overCap_ = false;
  std::size_t maxBodyBytes_ = kDefaultMaxBodyBytes;
  double timeoutSeconds_ = 0;
  std::vector<char> body_;
  std::vector<char> errorBuffer_;
  WebResponse result_;
};

}  // namespace engine
