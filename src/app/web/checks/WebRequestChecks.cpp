// Checks of the browser's web request, run in a page by the browser test (tools/web test): the
// test serves the addresses under /__check/ and reads the "CHECK" lines this program prints.
// A page is the only place the request can run: it is the browser's fetch.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/WebRequest.h"

// clang-format off
EM_JS(char*, tw_check_origin, (), {
  const text = location.origin;
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// clang-format on

namespace {

using engine::WebRequest;
using engine::WebRequestError;

// One asynchronous check: start launches the request, and verdict is asked once after it is done.
// The unique_ptr makes a Case movable but not copyable, and keeps the request at a fixed address
// when the vector of cases grows.
struct Case {
  std::string name;
  std::function<void(WebRequest&)> start;
  std::function<std::string(const WebRequest&)> verdict;  // "" when it passed
  std::unique_ptr<WebRequest> request = std::make_unique<WebRequest>();
  bool reported = false;
};

// The switch has no default, so a compiler can warn when an error kind is added without a name
// here. The "?" is reached only by a value outside the enumerators.
const char* KindName(WebRequestError kind) {
  switch (kind) {
    case WebRequestError::None:
      return "None";
    case WebRequestError::InvalidRequest:
      return "InvalidRequest";
    case WebRequestError::Transport:
      return "Transport";
    case WebRequestError::HttpStatus:
      return "HttpStatus";
    case WebRequestError::Timeout:
      return "Timeout";
    case WebRequestError::TooLarge:
      return "TooLarge";
    case WebRequestError::Aborted:
      return "Aborted";
  }
  return "?";
}

// Compares both the success flag and the error kind. An empty string means they match; otherwise
// the text says what came instead, for example "got failure Timeout (...)". Status and body are
// left to the callers.
std::string Outcome(const WebRequest& r, bool success, WebRequestError kind) {
  const auto& res = r.result();
  if (res.success == success && res.errorKind == kind) return {};
  return std::string("got ") + (res.success ? "success" : "failure") + " " +
         KindName(res.errorKind) + " (" + res.error + ")";
}

// Holds the counters and the pending cases for the whole run. Set origin first, since Immediate
// and Transfers build their addresses from it, then call Transfers before polling.
struct Checks {
  std::string origin;
  std::vector<Case> cases;
  int passed = 0, failed = 0;

  // An empty problem counts as a pass. The line formats are what the browser test reads, so
  // changing them means changing that reader too.
  void Report(const std::string& name, const std::string& problem) {
    if (problem.empty()) {
      ++passed;
      std::printf("CHECK PASS %s\n", name.c_str());
    } else {
      ++failed;
      std::printf("CHECK FAIL %s: %s\n", name.c_str(), problem.c_str());
    }
  }

  // Requests that are answered (or refused) with no server in between.
  void Immediate() {
    struct Address {
      const char* url;
      bool allowFiles;
      bool accepted;
    };
    const Address table[] = {
        {"http://example.org/t.tsv", false, true},
        {"HTTPS://example.org:8443/", false, true},
        {"http://[::1]:8080/x", false, true},
        {"http://user@host/x", false, true},
        {"http://", false, false},
        {"http:///x", false, false},
        {"http://a b/", false, false},
        {"ftp://example.org/", false, false},
        {"javascript:alert(1)", false, false},
        {"/__check/table", false, false},
        {"file:///assets/x.tsv", false, false},
        {"file:///assets/x.tsv", true, true},
        {"file://localhost/assets/x", true, true},
        {"file://elsewhere/assets/x", true, false},
        {"http://example.org/\x01", false, false},
        {"", false, false},
    };
    for (const auto& a : table) {
      // Only the address test is called here, so no row starts a transfer.
      const bool got = WebRequest::IsAcceptedUrl(a.url, a.allowFiles);
      Report(std::string("address '") + a.url + "'" + (a.allowFiles ? " (files allowed)" : "") +
                 (a.accepted ? " is accepted" : " is refused"),
             got == a.accepted ? "" : "the opposite");
    }
    WebRequest refused;
    const bool started = refused.Start("ftp://example.org/", 5);
    // Outcome is consulted only when Start returned false and the request is already done. In any
    // other case the check fails with "it started", whatever the result holds.
    Report("a refused address is done at once with InvalidRequest",
           !started && refused.isDone() ? Outcome(refused, false, WebRequestError::InvalidRequest)
                                        : "it started");
    WebRequest noTime;
    // The address is valid, so the zero time-out is the one reason left for InvalidRequest. The
    // result is read straight away, without a Poll, which requires the refusal to happen inside
    // Start.
    noTime.Start(origin + "/__check/table", 0);
    Report("a time-out of zero is refused",
           Outcome(noTime, false, WebRequestError::InvalidRequest));
  }

  void Add(std::string name, std::function<void(WebRequest&)> start,
           std::function<std::string(const WebRequest&)> verdict) {
    // Only the first three members are given; request and reported take their default
    // initializers, so every case gets a fresh WebRequest.
    cases.push_back({std::move(name), std::move(start), std::move(verdict)});
  }

  void Transfers() {
    // The lambdas capture this string by value, so each stored case owns its copy and does not
    // depend on this function's locals after it returns.
    const std::string o = origin;
    Add(
        "an http answer arrives with its body and status",
        [o](WebRequest& r) { r.Start(o + "/__check/table", 10); },
        [](const WebRequest& r) {
          // The outcome is compared before the body and status, so a failed transfer is reported
          // with its error and not as a body mismatch.
          if (auto e = Outcome(r, true, WebRequestError::None); !e.empty()) return e;
          if (r.result().body != "Key\tEnglish\nhello\tHello\n")
            return "body '" + r.result().body + "'";
          return r.result().status == 200 ? std::string()
                                          : "status " + std::to_string(r.result().status);
        });
    Add(
        "an error status is a failure without the error page",
        [o](WebRequest& r) { r.Start(o + "/__check/missing", 10); },
        [](const WebRequest& r) {
          if (auto e = Outcome(r, false, WebRequestError::HttpStatus); !e.empty()) return e;
          if (!r.result().body.empty()) return std::string("the error page was kept");
          return r.result().status == 404 ? std::string()
                                          : "status " + std::to_string(r.result().status);
        });
    // The third argument of Start is the cap, 1000 here. This case and the next differ only in
    // whether the server declares the length, so both ways of noticing the excess are exercised.
    Add(
        "an answer larger than the cap is refused (declared length)",
        [o](WebRequest& r) { r.Start(o + "/__check/big", 10, 1000); },
        [](const WebRequest& r) { return Outcome(r, false, WebRequestError::TooLarge); });
    Add(
        "an answer larger than the cap is refused (streamed, no length)",
        [o](WebRequest& r) { r.Start(o + "/__check/big-chunked", 10, 1000); },
        [](const WebRequest& r) { return Outcome(r, false, WebRequestError::TooLarge); });
    Add(
        "a server slower than the time-out is a Timeout",
        [o](WebRequest& r) { r.Start(o + "/__check/slow", 0.5); },
        [](const WebRequest& r) { return Outcome(r, false, WebRequestError::Timeout); });
    Add(
        "a packed file is read through a file: address",
        [](WebRequest& r) {
          r.AllowFileUrls(true);
          r.Start("file:///assets/localization/LanguageTable.tsv", 5);
        },
        [](const WebRequest& r) {
          if (auto e = Outcome(r, true, WebRequestError::None); !e.empty()) return e;
          // rfind with position 0 can match only at the start, so this tests that the body begins
          // with "Key".
          return r.result().body.rfind("Key", 0) == 0 ? std::string() : "not the table";
        });
    Add(
        "a missing file is a Transport failure",
        [](WebRequest& r) {
          r.AllowFileUrls(true);
          r.Start("file:///assets/no-such-table.tsv", 5);
        },
        [](const WebRequest& r) { return Outcome(r, false, WebRequestError::Transport); });
    // The cap is 10. The verdict accepts any failure and does not pin down the error kind, unlike
    // the two cap checks over http.
    Add(
        "a file larger than the cap is refused",
        [](WebRequest& r) {
          r.AllowFileUrls(true);
          r.Start("file:///assets/localization/LanguageTable.tsv", 5, 10);
        },
        [](const WebRequest& r) { return r.result().success ? "it was read" : std::string(); });
    Add(
        "an aborted transfer is Aborted at once",
        [o](WebRequest& r) {
          // The long time-out of 10 keeps Timeout from being the cause, so the failure has to come
          // from Abort.
          r.Start(o + "/__check/slow", 10);
          r.Abort();
        },
        [](const WebRequest& r) { return Outcome(r, false, WebRequestError::Aborted); });
    // All cases are started together and run side by side, so the slowest one sets the length of
    // the run, not the sum of them all.
    for (auto& c : cases) c.start(*c.request);
    // A request destroyed while its transfer runs leaves nothing behind that could call it.
    auto dropped = std::make_unique<WebRequest>();
    // This request is not in cases, so it prints no line and is not counted. It is destroyed
    // before the browser's main loop gets a turn.
    dropped->Start(o + "/__check/slow", 10);
    dropped.reset();
  }

  // One frame: polls every transfer still running; true once all are reported.
  bool Poll() {
    // Turned false by any case still running. The loop goes on regardless, so a slow case does not
    // hold back the reports of those behind it.
    bool all = true;
    for (auto& c : cases) {
      if (c.reported) continue;
      c.request->Poll();
      if (!c.request->isDone()) {
        all = false;
        continue;
      }
      // Keeps a finished case from being polled, judged and counted again in later frames.
      c.reported = true;
      Report(c.name, c.verdict(*c.request));
    }
    return all;
  }
};

}  // namespace

int main() {
  // The main loop callback keeps this pointer after main has returned, so the object cannot live
  // on main's stack.
  auto* checks = new Checks;  // lives as long as the page
  char* origin = tw_check_origin();
  checks->origin = origin;
  // The text was allocated with _malloc on the JavaScript side and has just been copied into the
  // string, so it is released with free.
  std::free(origin);
  checks->Immediate();
  checks->Transfers();
  // A rate of 0 lets the browser's animation frames drive the callback. The final false makes this
  // call return, so main ends while the polling goes on.
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto* c = static_cast<Checks*>(self);
        if (!c->Poll()) return;
        // Reached once, in the frame where the last case was reported, because the loop is
        // cancelled right after. The totals include the immediate checks.
        std::printf("CHECKS DONE %d passed, %d failed\n", c->passed, c->failed);
        emscripten_cancel_main_loop();
      },
      checks, 0, false);
  return 0;
}
