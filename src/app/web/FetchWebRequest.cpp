// The engine's web request in the browser: the page's fetch() instead of libcurl. The transfer
// runs in the browser; Poll() only asks it how far it got, so no callback ever reaches into a
// request that was abandoned or destroyed. file: addresses name files of the page's own file
// system (the packed game data), which a browser's fetch cannot read.
//
// Fields of the desktop implementation serve here as: easy_ the browser transfer's number,
// body_ the body of a file: read, errorBuffer_ the reason when that read failed.
#include <emscripten/emscripten.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "engine/io/AtomicFile.h"
#include "engine/io/WebRequest.h"

// Browser side. Each transfer is an entry in a table on the page, filled in by the fetch's
// promise chain; state: 0 running, 1 success, 2 transport, 3 status, 4 time-out, 5 too large,
// 6 aborted.
// clang-format off
EM_JS(int, tw_fetch_start, (const char* url, double timeoutMs, double maxBytes), {
  const table = Module.twFetches || (Module.twFetches = {next: 1, entries: new Map()});
  const id = table.next++;
  const entry = {state: 0, status: 0, error: "", body: null, controller: new AbortController(),
                 timedOut: false};
  table.entries.set(id, entry);
  const timer = setTimeout(() => { entry.timedOut = true; entry.controller.abort(); }, timeoutMs);
  const end = (state, error) => {
    if (entry.state === 0) { entry.state = state; entry.error = error || ""; }
    clearTimeout(timer);
  };
  fetch(UTF8ToString(url), {signal: entry.controller.signal, redirect: "follow",
                            cache: "no-store", credentials: "omit"})
    .then(async (response) => {
      entry.status = response.status;
      if (!response.ok) {
        entry.controller.abort();
        return end(3, "HTTP status " + response.status);
      }
      const declared = Number(response.headers.get("content-length"));
      if (declared > maxBytes) {
        entry.controller.abort();
        return end(5, "the response is larger than " + maxBytes + " bytes");
      }
      const reader = response.body.getReader();
      const chunks = [];
      let total = 0;
      for (;;) {
        const part = await reader.read();
        if (part.done) break;
        total += part.value.length;
        if (total > maxBytes) {
          entry.controller.abort();
          return end(5, "the response is larger than " + maxBytes + " bytes");
        }
        chunks.push(part.value);
      }
      const body = new Uint8Array(total);
      let at = 0;
      for (const c of chunks) { body.set(c, at); at += c.length; }
      entry.body = body;
      end(1, "");
    })
    .catch((e) => {
      if (entry.timedOut)
        end(4, "no complete response within " + timeoutMs / 1000 + " seconds");
      else if (entry.state === 6 || entry.controller.signal.aborted)
        end(6, "the request was aborted");
      else
        end(2, String(e && e.message ? e.message : e));
    });
  return id;
});

EM_JS(int, tw_fetch_state, (int id), {
  const e = Module.twFetches && Module.twFetches.entries.get(id);
  return e ? e.state : 6;
});

EM_JS(int, tw_fetch_status, (int id), {
  const e = Module.twFetches.entries.get(id);
  return e ? e.status : 0;
});

EM_JS(int, tw_fetch_body_size, (int id), {
  const e = Module.twFetches.entries.get(id);
  return e && e.body ? e.body.length : 0;
});

EM_JS(void, tw_fetch_copy_body, (int id, char* out), {
  const e = Module.twFetches.entries.get(id);
  if (e && e.body) HEAPU8.set(e.body, out);
});

EM_JS(char*, tw_fetch_error, (int id), {
  const e = Module.twFetches.entries.get(id);
  const text = e ? e.error : "";
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// Forgets a transfer; one still running is aborted first.
EM_JS(void, tw_fetch_release, (int id), {
  const e = Module.twFetches && Module.twFetches.entries.get(id);
  if (!e) return;
  if (e.state === 0) { e.state = 6; e.controller.abort(); }
  Module.twFetches.entries.delete(id);
});
// clang-format on

namespace engine {

namespace {

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int TransferId(void* handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

// The path that a file: address names ("file:///a/b" and "file:/a/b"), empty when none.
std::string FilePath(std::string_view url) {
  std::string_view rest = url.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    // Only the local host may be named.
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string host = LowerAscii(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") return {};
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return {};
  return std::string(rest);
}

}  // namespace

WebRequest::WebRequest() = default;

WebRequest::~WebRequest() {
  Release();
}

bool WebRequest::IsAcceptedUrl(std::string_view url, bool allowFileUrls) {
  if (url.empty()) return false;
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = LowerAscii(url.substr(0, colon));
  if (scheme == "file") return allowFileUrls && !FilePath(url).empty();
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return !host.empty();
}

bool WebRequest::Start(std::string_view url, double timeoutSeconds, std::size_t maxBodyBytes) {
  Release();
  result_ = WebResponse{};
  body_.clear();
  errorBuffer_.clear();
  overCap_ = false;
  done_ = false;
  maxBodyBytes_ = maxBodyBytes;
  timeoutSeconds_ = timeoutSeconds;

  if (Refused(url, timeoutSeconds)) return false;
  running_ = true;
  if (LowerAscii(url.substr(0, 5)) == "file:") {
    // Read now, answer at the next Poll like any transfer.
    std::string error;
    auto text = AtomicFile::Read(FilePath(url), maxBodyBytes, &error);
    if (text) {
      body_.assign(text->begin(), text->end());
    } else {
      errorBuffer_.assign(error.begin(), error.end());
      if (errorBuffer_.empty()) errorBuffer_ = {'n', 'o', ' ', 'f', 'i', 'l', 'e'};
    }
    return true;
  }
  const std::string text(url);
  easy_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(
      tw_fetch_start(text.c_str(), std::min(timeoutSeconds * 1000.0, 2147483647.0),
                     static_cast<double>(maxBodyBytes))));
  return true;
}

void WebRequest::Poll() {
  if (!running_) return;
  if (easy_ == nullptr) {
    running_ = false;
    if (!errorBuffer_.empty()) {
      Fail(WebRequestError::Transport, std::string(errorBuffer_.begin(), errorBuffer_.end()));
      return;
    }
    result_.body.assign(body_.begin(), body_.end());
    body_.clear();
    result_.success = true;
    done_ = true;
    return;
  }
  const int id = TransferId(easy_);
  const int state = tw_fetch_state(id);
  if (state == 0) return;
  result_.status = tw_fetch_status(id);
  if (state == 1) {
    std::string body(static_cast<std::size_t>(tw_fetch_body_size(id)), '\0');
    if (!body.empty()) tw_fetch_copy_body(id, body.data());
    Release();
    result_.body = std::move(body);
    result_.success = true;
    done_ = true;
    return;
  }
  char* reason = tw_fetch_error(id);
  std::string error = reason;
  std::free(reason);
  Release();
  const WebRequestError kind = state == 3   ? WebRequestError::HttpStatus
                               : state == 4 ? WebRequestError::Timeout
                               : state == 5 ? WebRequestError::TooLarge
                               : state == 6 ? WebRequestError::Aborted
                                            : WebRequestError::Transport;
  Fail(kind, error);
}

void WebRequest::Abort() {
  if (!running_) return;
  Release();
  body_.clear();
  Fail(WebRequestError::Aborted, "the request was aborted");
}

void WebRequest::Fail(WebRequestError kind, std::string error) {
  result_.success = false;
  result_.errorKind = kind;
  result_.error = std::move(error);
  done_ = true;
}

void WebRequest::Release() {
  running_ = false;
  if (easy_ != nullptr) tw_fetch_release(TransferId(easy_));
  easy_ = nullptr;
}

}  // namespace engine
