#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// What the loopback server does with one request.
struct ScriptedResponse {
  enum class Kind {
    Respond,         // status line, headers, body, then close
    Hang,            // read the request and never answer
    Truncated,       // declare a Content-Length above the body actually sent, then close
    EndlessChunked,  // a chunked body that never ends
    Close,           // close the connection without a word
    Dribble,         // the status line and a Content-Length, then the body a byte at a time
  };

  Kind kind = Kind::Respond;
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};         // before anything is sent
  bool chunked = false;                       // Respond: send the body chunked, without a length
  std::size_t declaredLength = 0;             // Truncated: the length announced
  std::chrono::milliseconds byteInterval{0};  // Dribble: the pause before each byte

  static ScriptedResponse Ok(std::string body);
  static ScriptedResponse Status(int status, std::string body = "error page");
  static ScriptedResponse Delayed(std::chrono::milliseconds delay, std::string body);
  static ScriptedResponse Chunked(std::string body);
  static ScriptedResponse Redirect(std::string location);
  static ScriptedResponse HangForever();
  static ScriptedResponse TruncatedBody(std::string body, std::size_t declaredLength);
  static ScriptedResponse EndlessChunkedBody();
  static ScriptedResponse CloseConnection();
  static ScriptedResponse DribbledBody(std::string body, std::chrono::milliseconds byteInterval);
};

// A real HTTP/1.1 server on 127.0.0.1 with an ephemeral port, served by one thread of its own,
// one connection at a time. Answers come from a script: the i-th request gets the i-th entry,
// and the last entry serves every request after it.
class LocalHttpServer {
 public:
  explicit LocalHttpServer(std::vector<ScriptedResponse> script = {ScriptedResponse::Ok("ok")});
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  void SetScript(std::vector<ScriptedResponse> script);

  int port() const { return port_; }
  std::string Url(const std::string& path = "/") const;

  // Request lines received so far ("GET /path HTTP/1.1").
  std::vector<std::string> requests() const;

 private:
  void Serve();
  void Handle(int client);
  bool WaitReadable(int fd, std::chrono::milliseconds limit) const;
  bool SendAll(int fd, const std::string& bytes) const;
  bool SleepUnlessStopped(std::chrono::milliseconds duration) const;

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<ScriptedResponse> script_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A loopback port that refuses every connection: the socket is bound (so no one else gets the
// port) but never listens, so a connect is answered with a reset.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path = "/") const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
