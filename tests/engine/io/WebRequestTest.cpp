/*
 * Runs WebRequest against scripted local servers, a refusing port and a temporary file, checking
 * what it reports on success, failure, refusal and abort. A typical test calls Start, drives the
 * transfer by calling Poll from its own thread until isDone, and only then reads result().
 * Failures take one of two paths: bad arguments make Start return false with a finished result,
 * while anything that goes wrong later shows up through polling. Expected error kinds are kept in
 * a parameter table where the cases differ only in their data.
 */
#include "engine/io/WebRequest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/LocalHttpServer.h"

namespace {

using namespace std::chrono_literals;
using engine::WebRequest;
using engine::WebRequestError;
using testsupport::LocalHttpServer;
using testsupport::RefusingPort;
using testsupport::ScriptedResponse;

// Polls the way a frame loop would, with a generous guard so a broken request fails the test
// instead of hanging it.
bool PollUntilDone(WebRequest& request) {
  // The steady clock is used because a change to the system time must not shorten or stretch the
  // guard.
  const auto guard = std::chrono::steady_clock::now() + 20s;
  while (!request.isDone() && std::chrono::steady_clock::now() < guard) {
    request.Poll();
    std::this_thread::sleep_for(1ms);
  }
  // False means the guard ran out. Callers assert on this, so a result is not inspected while the
  // transfer is still running.
  return request.isDone();
}

// Turns a kind into text so that a failed comparison prints a word instead of a number. The switch
// has no default, which lets compiler warnings point out an enumerator added later.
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

TEST(WebRequest, FetchesTheBodyWithAGet) {
  // Tabs, newlines and non-ASCII bytes must come back byte for byte, without any text conversion.
  const std::string table =
      "Key\tEnglish\tArabic -1\nhello\tHello\t\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\n";
  LocalHttpServer server({ScriptedResponse::Ok(table)});
  WebRequest request;
  ASSERT_TRUE(request.Start(server.Url("/table.tsv"), 5.0));
  EXPECT_FALSE(request.isDone());
  ASSERT_TRUE(PollUntilDone(request));

  EXPECT_TRUE(request.result().success) << request.result().error;
  EXPECT_EQ(request.result().status, 200);
  EXPECT_EQ(request.result().body, table);
  EXPECT_EQ(request.result().errorKind, WebRequestError::None);
  EXPECT_TRUE(request.result().error.empty());
  // Must be an ASSERT: indexing an empty request list on the next line would be undefined
  // behaviour.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], "GET /table.tsv HTTP/1.1");
}

TEST(WebRequest, ChunkedBodyAndRedirectsAreFollowed) {
  const std::string body(5000, 'k');
  // Responses are used up in order: the redirect answers /first and the chunked body answers
  // /moved.
  LocalHttpServer server({ScriptedResponse::Redirect("/moved"), ScriptedResponse::Chunked(body)});
  WebRequest request;
  ASSERT_TRUE(request.Start(server.Url("/first"), 5.0));
  ASSERT_TRUE(PollUntilDone(request));
  EXPECT_TRUE(request.result().success) << request.result().error;
  EXPECT_EQ(request.result().body, body);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1], "GET /moved HTTP/1.1");
}

TEST(WebRequest, PollDoesNotWaitForASlowServer) {
  LocalHttpServer server({ScriptedResponse::Delayed(400ms, "late but fine")});
  WebRequest request;
  ASSERT_TRUE(request.Start(server.Url(), 5.0));
  // Five polls with no sleep take far less than the server's 400 ms delay. If Poll waited for the
  // answer, the request would already be done at the next check.
  for (int frame = 0; frame < 5; ++frame) request.Poll();
  EXPECT_FALSE(request.isDone());
  ASSERT_TRUE(PollUntilDone(request));
  EXPECT_TRUE(request.result().success) << request.result().error;
  EXPECT_EQ(request.result().body, "late but fine");
}

// One row of the failure table. The status is expected even on failure: 0 when no answer arrived,
// otherwise the code received before things went wrong, such as 200 for a body that breaks off.
struct FailureCase {
  const char* name;
  ScriptedResponse response;
  double timeoutSeconds;
  std::size_t maxBodyBytes;
  WebRequestError kind;
  long status;
};

class WebRequestFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(WebRequestFailures, AreReportedAsErrorsWithoutABody) {
  const FailureCase& c = GetParam();
  LocalHttpServer server({c.response});
  WebRequest request;
  ASSERT_TRUE(request.Start(server.Url("/t"), c.timeoutSeconds, c.maxBodyBytes));
  ASSERT_TRUE(PollUntilDone(request));
  const auto& result = request.result();
  EXPECT_FALSE(result.success);
  // One side is wrapped in std::string so that the text is compared; two const char* values would
  // be compared by address.
  EXPECT_EQ(KindName(result.errorKind), std::string(KindName(c.kind))) << result.error;
  EXPECT_EQ(result.status, c.status);
  // Bytes that arrived before the failure must be dropped: the Truncated case delivers 50 of 100
  // declared bytes, yet no partial body may be visible.
  EXPECT_TRUE(result.body.empty());
  EXPECT_FALSE(result.error.empty());
}

// EndlessBody gets a 30 s timeout, longer than the 20 s polling guard, so it can pass only if the
// size cap ends it. RedirectToFile starts from an acceptable address, so the refusal has to happen
// while following the redirect, and the 302 stays as the status. The row names become test name
// suffixes and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Server, WebRequestFailures,
    testing::Values(
        FailureCase{"NotFound", ScriptedResponse::Status(404), 5.0, 1024,
                    WebRequestError::HttpStatus, 404},
        FailureCase{"ServerError", ScriptedResponse::Status(500), 5.0, 1024,
                    WebRequestError::HttpStatus, 500},
        FailureCase{"Hang", ScriptedResponse::HangForever(), 0.3, 1024, WebRequestError::Timeout,
                    0},
        FailureCase{"SlowerThanTimeout", ScriptedResponse::Delayed(2s, "too late"), 0.3, 1024,
                    WebRequestError::Timeout, 0},
        FailureCase{"Truncated", ScriptedResponse::TruncatedBody(std::string(50, 'a'), 100), 5.0,
                    1024, WebRequestError::Transport, 200},
        FailureCase{"ClosedWithoutAnswer", ScriptedResponse::CloseConnection(), 5.0, 1024,
                    WebRequestError::Transport, 0},
        FailureCase{"DeclaredLengthOverCap", ScriptedResponse::Ok(std::string(2000, 'a')), 5.0,
                    1000, WebRequestError::TooLarge, 200},
        FailureCase{"ChunkedOverCapByOne", ScriptedResponse::Chunked(std::string(1001, 'a')), 5.0,
                    1000, WebRequestError::TooLarge, 200},
        FailureCase{"EndlessBody", ScriptedResponse::EndlessChunkedBody(), 30.0, 256 * 1024,
                    WebRequestError::TooLarge, 200},
        FailureCase{"RedirectToFile", ScriptedResponse::Redirect("file:///etc/hostname"), 5.0, 1024,
                    WebRequestError::Transport, 302}),
    [](const auto& info) { return std::string(info.param.name); });

// The cap is inclusive: 1000 bytes pass with a cap of 1000, while ChunkedOverCapByOne fails with
// 1001. Both framings are tried because one declares its length up front and the other can only be
// counted as it arrives.
TEST(WebRequest, BodyExactlyAtTheCapIsAccepted) {
  const std::string body(1000, 'a');
  for (const ScriptedResponse& response :
       {ScriptedResponse::Ok(body), ScriptedResponse::Chunked(body)}) {
    LocalHttpServer server({response});
    WebRequest request;
    ASSERT_TRUE(request.Start(server.Url(), 5.0, body.size()));
    ASSERT_TRUE(PollUntilDone(request));
    EXPECT_TRUE(request.result().success) << request.result().error;
    EXPECT_EQ(request.result().body.size(), body.size());
  }
}

TEST(WebRequest, RefusedConnectionIsATransportError) {
  RefusingPort refusing;
  WebRequest request;
  // Start still succeeds, since the address is well formed; the refusal is only discovered while
  // polling.
  ASSERT_TRUE(request.Start(refusing.Url(), 5.0));
  ASSERT_TRUE(PollUntilDone(request));
  EXPECT_FALSE(request.result().success);
  EXPECT_EQ(request.result().errorKind, WebRequestError::Transport);
  EXPECT_EQ(request.result().status, 0);
  EXPECT_FALSE(request.result().error.empty());
}

TEST(WebRequest, RefusesAddressesThatAreNotHttp) {
  // Has no scripted responses; it is there to record any request that slips through, and the check
  // after the loop expects none.
  LocalHttpServer server;
  const std::string port = std::to_string(server.port());
  const std::string refused[] = {
      "",
      "ftp://127.0.0.1:" + port + "/",
      "file:///etc/hostname",
      "127.0.0.1:" + port + "/",
      "http://",
      "http://127.0.0.1:" + port + "/a b",
      "http://127.0.0.1:" + port + "/a\r\nX-Injected: 1",
      "gopher://127.0.0.1:" + port + "/",
  };
  for (const std::string& url : refused) {
    WebRequest request;
    EXPECT_FALSE(request.Start(url, 5.0)) << url;
    // A refused Start leaves the request finished with an error filled in, so a caller that
    // ignores the return value and just polls still ends. The later Poll must not change that.
    EXPECT_TRUE(request.isDone()) << url;
    EXPECT_EQ(request.result().errorKind, WebRequestError::InvalidRequest) << url;
    EXPECT_FALSE(request.result().error.empty());
    request.Poll();
    EXPECT_TRUE(request.isDone());
  }
  EXPECT_TRUE(server.requests().empty());
  // Schemes are matched without regard to case.
  EXPECT_TRUE(WebRequest::IsAcceptedUrl("HTTPS://example.org/table"));
}

TEST(WebRequest, RefusesATimeoutThatIsNotPositive) {
  LocalHttpServer server;
  // NaN makes every ordered comparison false, so a check written as timeout <= 0 would let it
  // through.
  for (double timeout : {0.0, -1.0, std::nan("")}) {
    WebRequest request;
    EXPECT_FALSE(request.Start(server.Url(), timeout));
    EXPECT_EQ(request.result().errorKind, WebRequestError::InvalidRequest);
  }
}

TEST(WebRequest, FileAddressesOnlyWhenAllowed) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("tw_webrequest_" + std::to_string(::getpid()) + ".tsv");
  {
    // Binary mode keeps newlines untranslated, and the enclosing block closes the stream, flushing
    // it before the request reads the file.
    std::ofstream out(path, std::ios::binary);
    out << "Key\tEnglish\nhi\tHi\n";
  }
  const std::string url = "file://" + path.string();

  WebRequest request;
  EXPECT_FALSE(request.Start(url, 5.0));
  EXPECT_EQ(request.result().errorKind, WebRequestError::InvalidRequest);

  // Set once, the permission holds for the later Start calls on this object too.
  request.AllowFileUrls(true);
  ASSERT_TRUE(request.Start(url, 5.0));
  ASSERT_TRUE(PollUntilDone(request));
  EXPECT_TRUE(request.result().success) << request.result().error;
  EXPECT_EQ(request.result().body, "Key\tEnglish\nhi\tHi\n");

  // The file holds 18 bytes, so a cap of 4 shows that the limit applies to files as well.
  ASSERT_TRUE(request.Start(url, 5.0, 4));
  ASSERT_TRUE(PollUntilDone(request));
  EXPECT_EQ(request.result().errorKind, WebRequestError::TooLarge);

  std::filesystem::remove(path);
  // Start judges only the address, so a missing file is accepted here and fails later as a
  // transport error.
  ASSERT_TRUE(request.Start(url, 5.0));
  ASSERT_TRUE(PollUntilDone(request));
  EXPECT_EQ(request.result().errorKind, WebRequestError::Transport);
}

TEST(WebRequest, AbortAndRestartReuseTheObject) {
  LocalHttpServer server({ScriptedResponse::HangForever(), ScriptedResponse::Ok("second")});
  WebRequest request;
  // The 30 s timeout outlasts the 20 s guard, so a timeout cannot finish the request before Abort
  // does.
  ASSERT_TRUE(request.Start(server.Url("/one"), 30.0));
  const auto guard = std::chrono::steady_clock::now() + 20s;
  // Waits until the server has seen the request, so that Abort interrupts a transfer really in
  // flight. PollUntilDone would not do, because this response never completes.
  while (server.requests().empty() && std::chrono::steady_clock::now() < guard) {
    request.Poll();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(request.isDone());
  request.Abort();
  // Abort takes effect at once, with no further Poll needed.
  EXPECT_TRUE(request.isDone());
  EXPECT_EQ(request.result().errorKind, WebRequestError::Aborted);

  // Restarting has to clear the finished state and the Aborted result left by the first run.
  ASSERT_TRUE(request.Start(server.Url("/two"), 5.0));
  EXPECT_FALSE(request.isDone());
  ASSERT_TRUE(PollUntilDone(request));
  EXPECT_TRUE(request.result().success) << request.result().error;
  EXPECT_EQ(request.result().body, "second");
}

}  // namespace
