/*
 * Runs a small HTTP server on the loopback interface that answers requests from a script,
 * including deliberately slow, cut-short, endless and missing answers. The constructor binds and
 * listens, then starts one thread that accepts a client, reads its request head, picks a scripted
 * response, plays it and closes the connection. The script and the recorded request lines are
 * shared with the caller's thread under a mutex. Waits and sends check a stop flag, which lets the
 * destructor join the thread even in the middle of an endless response. A separate class offers a
 * port where connections are refused.
 */
#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace testsupport {

namespace {

using namespace std::chrono_literals;

// Longest single wait before the stop flag is looked at again, which bounds how long the
// destructor blocks on an idle server.
constexpr auto kPollSlice = 20ms;

// Binds a TCP socket to 127.0.0.1 with an ephemeral port; returns the socket and the port.
std::pair<int, int> BindLoopback() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel choose a free port, so parallel test runs don't collide; getsockname
  // below reads back the number chosen.
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("bind() failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return {fd, ntohs(address.sin_port)};
}

std::string LoopbackUrl(int port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

// A code without an entry still gets a word, so the status line keeps its usual three parts: 418
// gives "418 Status".
const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Frames data as one HTTP chunk with its size in hex: "abc" becomes "3\r\nabc\r\n". Empty data
// would give "0\r\n\r\n", which ends the body.
std::string Chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

}  // namespace

ScriptedResponse ScriptedResponse::Ok(std::string body) {
  ScriptedResponse r;
  r.body = std::move(body);
  return r;
}

ScriptedResponse ScriptedResponse::Status(int status, std::string body) {
  ScriptedResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

ScriptedResponse ScriptedResponse::Delayed(std::chrono::milliseconds delay, std::string body) {
  ScriptedResponse r;
  r.body = std::move(body);
  r.delay = delay;
  return r;
}

ScriptedResponse ScriptedResponse::Chunked(std::string body) {
  ScriptedResponse r;
  r.body = std::move(body);
  r.chunked = true;
  return r;
}

ScriptedResponse ScriptedResponse::Redirect(std::string location) {
  ScriptedResponse r;
  r.status = 302;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

ScriptedResponse ScriptedResponse::HangForever() {
  ScriptedResponse r;
  r.kind = Kind::Hang;
  return r;
}

// With a declaredLength above the body's size, the client sees the connection close while it still
// expects bytes: 10 declared and 4 sent leaves it 6 short.
ScriptedResponse ScriptedResponse::TruncatedBody(std::string body, std::size_t declaredLength) {
  ScriptedResponse r;
  r.kind = Kind::Truncated;
  r.body = std::move(body);
  r.declaredLength = declaredLength;
  return r;
}

ScriptedResponse ScriptedResponse::EndlessChunkedBody() {
  ScriptedResponse r;
  r.kind = Kind::EndlessChunked;
  return r;
}

ScriptedResponse ScriptedResponse::CloseConnection() {
  ScriptedResponse r;
  r.kind = Kind::Close;
  return r;
}

ScriptedResponse ScriptedResponse::DribbledBody(std::string body,
                                                std::chrono::milliseconds byteInterval) {
  ScriptedResponse r;
  r.kind = Kind::Dribble;
  r.body = std::move(body);
  r.byteInterval = byteInterval;
  return r;
}

LocalHttpServer::LocalHttpServer(std::vector<ScriptedResponse> script)
    : script_(std::move(script)) {
  auto [fd, port] = BindLoopback();
  if (::listen(fd, 16) != 0) {
    ::close(fd);
    throw std::runtime_error("listen() failed");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  listener_ = fd;
  port_ = port;
  // Started last, because Serve reads listener_ as soon as it runs.
  thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  // The order matters: the flag ends Serve's loop, the join waits until the thread has stopped
  // using the listener, and only then is the descriptor closed.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

// May be called while the server runs. The position in the script is not reset: it follows the
// number of requests recorded so far, so after two requests the next one takes entry 2 of the new
// script.
void LocalHttpServer::SetScript(std::vector<ScriptedResponse> script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return LoopbackUrl(port_, path);
}

std::vector<std::string> LocalHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Clients are served one at a time, so a delayed or hanging response keeps later connections
// waiting in the listen backlog.
void LocalHttpServer::Serve() {
  while (!stop_) {
    if (!WaitReadable(listener_, kPollSlice)) continue;
    // The listener is non-blocking, so if the client vanishes between poll and accept, this fails
    // at once instead of blocking the thread past a stop request.
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) continue;
    Handle(client);
    ::close(client);
  }
}

// True also when the peer has closed or the socket has an error, which the following recv then
// reports. A timeout and a failed poll both give false.
bool LocalHttpServer::WaitReadable(int fd, std::chrono::milliseconds limit) const {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

bool LocalHttpServer::SleepUnlessStopped(std::chrono::milliseconds duration) const {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    if (stop_) return false;
    // Sleeps in slices so a stop cuts a long delay short. A wait of 50 ms takes three 20 ms
    // sleeps, so it can overrun by up to about a slice.
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(kPollSlice, duration));
  }
  return !stop_;
}

bool LocalHttpServer::SendAll(int fd, const std::string& bytes) const {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (stop_) return false;
    // May take only part of the bytes, hence the running offset. MSG_NOSIGNAL turns a write to a
    // closed connection into an error return, where SIGPIPE would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      pollfd entry{fd, POLLOUT, 0};
      ::poll(&entry, 1, static_cast<int>(kPollSlice.count()));
      continue;
    }
    return false;  // the client went away
  }
  return true;
}

void LocalHttpServer::Handle(int client) {
  // Read up to the end of the request head; the requests here carry no body.
  std::string head;
  // A client that connects but never finishes its head would otherwise hold up the only serving
  // thread.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (stop_ || std::chrono::steady_clock::now() > deadline) return;
    if (!WaitReadable(client, kPollSlice)) continue;
    char buffer[4096];
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return;
    }
    head.append(buffer, static_cast<std::size_t>(n));
    if (head.size() > 64 * 1024) return;
  }

  ScriptedResponse response;
  {
    std::lock_guard lock(mutex_);
    // Recorded before any delay or reply, so requests() also lists requests that were hung up on
    // or never answered. Only the request line is kept.
    requests_.push_back(head.substr(0, head.find("\r\n")));
    if (!script_.empty()) {
      // The last entry repeats once the script runs out: with two entries, requests 1, 2 and 3 get
      // entries 0, 1 and 1. The entry is copied, so SetScript can replace the script while this
      // response is being sent.
      const std::size_t index = std::min(requests_.size() - 1, script_.size() - 1);
      response = script_[index];
    }
  }

  // Waits outside the lock, so requests() and SetScript don't block during the delay.
  if (!SleepUnlessStopped(response.delay)) return;

  // Each connection carries one request, and the header tells the client not to reuse it.
  std::string status = "HTTP/1.1 " + std::to_string(response.status) + " " +
                       ReasonPhrase(response.status) + "\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) status += name + ": " + value + "\r\n";

  switch (response.kind) {
    case ScriptedResponse::Kind::Close:
      return;
    case ScriptedResponse::Kind::Hang:
      // Wait until the client gives up (its socket becomes readable at end of stream).
      while (!stop_) {
        if (!WaitReadable(client, kPollSlice)) continue;
        char buffer[256];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
      }
      return;
    case ScriptedResponse::Kind::Truncated:
      SendAll(client, status + "Content-Length: " + std::to_string(response.declaredLength) +
                          "\r\n\r\n" + response.body);
      return;
    case ScriptedResponse::Kind::EndlessChunked: {
      if (!SendAll(client, status + "Transfer-Encoding: chunked\r\n\r\n")) return;
      const std::string chunk = Chunk(std::string(16 * 1024, 'x'));
      // Ends only when SendAll fails, that is, when the client leaves or the server stops.
      while (SendAll(client, chunk)) {
      }
      return;
    }
    case ScriptedResponse::Kind::Dribble:
      if (!SendAll(client,
                   status + "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n"))
        return;
      for (char byte : response.body) {
        // Pauses before each byte, the first included, so the headers arrive well ahead of a slow
        // body.
        if (!SleepUnlessStopped(response.byteInterval) || !SendAll(client, std::string(1, byte)))
          return;
      }
      return;
    case ScriptedResponse::Kind::Respond:
      if (response.chunked) {
        std::string message = status + "Transfer-Encoding: chunked\r\n\r\n";
        // A body of 2500 bytes goes out as chunks of 1000, 1000 and 500, then the zero-size chunk
        // that marks its end.
        for (std::size_t at = 0; at < response.body.size(); at += 1000) {
          message += Chunk(response.body.substr(at, 1000));
        }
        SendAll(client, message + "0\r\n\r\n");
      } else {
        SendAll(client, status + "Content-Length: " + std::to_string(response.body.size()) +
                            "\r\n\r\n" + response.body);
      }
      return;
  }
}

// The socket is bound but never listens, so connection attempts are refused. Holding it open until
// destruction keeps the port from being handed to another socket meanwhile.
RefusingPort::RefusingPort() {
  auto [fd, port] = BindLoopback();
  socket_ = fd;
  port_ = port;
}

RefusingPort::~RefusingPort() {
  if (socket_ >= 0) ::close(socket_);
}

std::string RefusingPort::Url(const std::string& path) const {
  return LoopbackUrl(port_, path);
}

}  // namespace testsupport
