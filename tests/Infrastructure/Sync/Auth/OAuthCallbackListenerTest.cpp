// The loopback listener of redirect sign-ins, driven by real HTTP requests, and PKCE.
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <memory>

#include "Application/Services/OAuthPkce.h"
#include "Common/Exceptions.h"
#include "Common/Tasks.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Sync/Auth/DesktopOAuthCallbackListener.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace o_auth_callback_listener_test {

using testing::WaitFor;
using testing::WaitUntil;

// Whether something accepts connections on the loopback port.
bool PortAcceptsConnections(int port) {
  // Connecting and waiting block this thread. The system completes the handshake for a listening
  // port by itself, so the result is true even when a listener on this same thread has not handled
  // the connection yet.
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  const bool connected = socket.waitForConnected(2000);
  socket.abort();
  return connected;
}

class OAuthCallbackListenerTest : public ::testing::Test {
 protected:
  // The redirect address is the same relay address for every start, so it does not reveal the
  // port. Port() is read without a check and must hold a value by now. A test may call this more
  // than once.
  int Start() {
    EXPECT_EQ(WaitFor(listener_.StartAndGetRedirectUriAsync()),
              QStringLiteral("https://relay.example/auth/callback"));
    return *listener_.Port();
  }

  // Sends a browser's GET for `target` to the listener and answers the response.
  HttpResponse Browse(int port, const QString& target) {
    HttpRequest request;
    // The port fills %1 and the target goes in last, so an escape inside the target, such as the
    // %2B of c0de%2B1, is not taken for a place marker.
    request.Url = QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target));
    request.Timeout = std::chrono::seconds(10);
    Result<HttpResponse> response = WaitFor(client_->SendAsync(request));
    EXPECT_TRUE(response.IsOk()) << response.Error().Message.toStdString();
    return response.IsOk() ? response.Value() : HttpResponse{};
  }

  // Runs the wait alongside and gives its outcome: the code, or the failure's message.
  struct Outcome {
    // One wait fills at most one of code, error and cancelled, and done is set after it, so a test
    // that sees done can read the others.
    bool done = false;
    std::optional<QString> code;
    QString error;
    bool cancelled = false;
  };
  std::shared_ptr<Outcome> Await(QCoro::Task<QString> task) {
    auto outcome = std::make_shared<Outcome>();
    // The lambda captures nothing and takes the task and the outcome as parameters, which live in
    // the coroutine's own frame. Captures would belong to the lambda object, which is gone after
    // this statement while the coroutine may still be suspended.
    FireAndForget([](QCoro::Task<QString> t, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
      try {
        out->code = co_await std::move(t);
      } catch (const OperationCancelled&) {
        // This catch stands before the general one, so a cancellation is not stored as an error
        // text even if the exception is also a std::exception.
        out->cancelled = true;
      } catch (const std::exception& e) {
        out->error = QString::fromUtf8(e.what());
      }
      out->done = true;
    }(std::move(task), outcome));
    return outcome;
  }

  DesktopOAuthCallbackListener listener_{QStringLiteral("https://relay.example/auth/callback")};
  std::shared_ptr<IHttpClient> client_ = std::make_shared<HttpClientFactory>()->CreateClient();
};

TEST_F(OAuthCallbackListenerTest, MatchingCodeAndStateGiveTheCodeAndTheCompletePage) {
  const int port = Start();
  auto outcome = Await(listener_.WaitForCodeAsync(QStringLiteral("%1.abc-_XYZ").arg(port)));

  // arg replaces the lowest place marker: %1 becomes the port, while %2B stays as the escape of a
  // plus sign and reaches the wait decoded, as c0de+1.
  const HttpResponse page =
      Browse(port, QStringLiteral("/callback/?code=c0de%2B1&state=%1.abc-_XYZ").arg(port));

  EXPECT_EQ(page.StatusCode, 200);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(
      page.Body.startsWith("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                           "<title>Quintavel</title><style>body{font-family:"));
  EXPECT_TRUE(
      page.Body.endsWith("<p>Authorization complete. You can close this tab.</p></body></html>"));
  EXPECT_FALSE(page.Body.contains('\n'));
  // The page can arrive before the waiting coroutine has resumed, so the outcome is awaited
  // separately.
  ASSERT_TRUE(WaitUntil([&] { return outcome->done; }));
  EXPECT_EQ(outcome->code, QStringLiteral("c0de+1"));
  // One request only: the port is closed once it is answered.
  EXPECT_FALSE(PortAcceptsConnections(port));
}

TEST_F(OAuthCallbackListenerTest, AFailedAuthorizationFailsWithTheErrorAndShowsItEscaped) {
  struct Case {
    const char* query;
    const char* message;
    const char* shown;
  };
  // The second case tells message and shown apart: the exception keeps the decoded angle brackets,
  // while the page holds them as entities, so an error text cannot add elements to the page. The
  // third has the right state but neither code nor error, and that too ends the wait with a
  // failure.
  const Case cases[] = {
      {"?error=access_denied&state=s", "Authorization failed: access_denied",
       "<p>Authorization failed: access_denied</p>"},
      {"?error=%3Cb%3Ebad%20%26%20worse%3C%2Fb%3E&state=s",
       "Authorization failed: <b>bad & worse</b>",
       "<p>Authorization failed: &lt;b&gt;bad &amp; worse&lt;/b&gt;</p>"},
      {"?state=s", "Authorization failed: no code received.",
       "<p>Authorization failed: no code received.</p>"},
  };
  for (const Case& c : cases) {
    const int port = Start();
    auto outcome = Await(listener_.WaitForCodeAsync(QStringLiteral("s")));
    const HttpResponse page =
        Browse(port, QStringLiteral("/callback/") + QString::fromLatin1(c.query));
    EXPECT_TRUE(page.Body.contains(c.shown)) << c.query << page.Body.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->code) << c.query;
    EXPECT_EQ(outcome->error, QString::fromLatin1(c.message));
    // Dispose does not retire the listener: the next round starts the same object again.
    listener_.Dispose();
  }
}

// Any local program can reach the port: an answer without this sign-in's state gets the error
// page and the sign-in goes on until the right answer comes.
TEST_F(OAuthCallbackListenerTest, AWrongStateIsShownTheErrorAndTheRightOneStillCompletes) {
  const int port = Start();
  auto outcome = Await(listener_.WaitForCodeAsync(QStringLiteral("expected")));
  // EXPECTED shows that the state is compared with regard to case. The two access_denied queries
  // show that an error, like a code, counts for nothing when the state is missing or different.
  for (const QString& query :
       {QStringLiteral("?code=abc&state=other"), QStringLiteral("?code=abc"),
        QStringLiteral("?code=abc&state=EXPECTED"), QStringLiteral("?error=access_denied"),
        QStringLiteral("?error=access_denied&state=other"), QStringLiteral("")}) {
    const HttpResponse page = Browse(port, QStringLiteral("/callback/") + query);
    EXPECT_EQ(page.StatusCode, 200) << query.toStdString();
    EXPECT_TRUE(
        page.Body.contains("Authorization failed: the answer does not belong to this "
                           "sign-in (state mismatch)."))
        << query.toStdString();
  }
  // A browser that asks and goes away before the answer ends nothing either.
  {
    QTcpSocket stray;
    stray.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    ASSERT_TRUE(stray.waitForConnected(2000));
    // The blocking socket calls do not run this thread's loop, so the listener handles this
    // request during the next Browse, after the socket is gone. It is that Browse which proves
    // that the stray request ended nothing.
    stray.write(
        QStringLiteral("GET /callback/?code=x&state=y HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n\r\n")
            .arg(port)
            .toLatin1());
    stray.waitForBytesWritten(2000);
    stray.abort();
  }
  EXPECT_FALSE(outcome->done);

  const HttpResponse page = Browse(port, QStringLiteral("/callback/?code=right&state=expected"));

  EXPECT_TRUE(page.Body.contains("Authorization complete.")) << page.Body.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return outcome->done; }));
  EXPECT_EQ(outcome->code, QStringLiteral("right"));
  EXPECT_FALSE(PortAcceptsConnections(port));
}

// A request with two Host headers is refused, whichever of them names this address.
TEST_F(OAuthCallbackListenerTest, ARequestWithTwoHostHeadersIsRefused) {
  const int port = Start();
  auto outcome = Await(listener_.WaitForCodeAsync(QStringLiteral("s")));
  const QByteArray own = "127.0.0.1:" + QByteArray::number(port);
  // Header names match without regard to case. The third entry names this address twice, so the
  // request is refused for the second header itself and not for a foreign value.
  for (const QByteArray& hosts : {"Host: " + own + "\r\nHost: evil.example\r\n",
                                  "Host: evil.example\r\nhost: " + own + "\r\n",
                                  "Host: " + own + "\r\nHOST: " + own + "\r\n"}) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("GET /callback/?code=abc&state=s HTTP/1.1\r\n" + hosts + "\r\n");
    // The listener answers on this thread's loop, which runs while the answer is awaited.
    QByteArray answer;
    // The condition collects the bytes, since an answer can come in pieces. The wait ends at the
    // blank line after the headers or when the connection is closed; its result is not needed
    // because the text is checked below.
    WaitUntil(
        [&] {
          answer += socket.readAll();
          return answer.contains("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState;
        },
        std::chrono::seconds(5));
    answer += socket.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 Bad Request")) << answer.toStdString();
  }
  EXPECT_FALSE(outcome->done);
  EXPECT_EQ(Browse(port, QStringLiteral("/callback/?code=abc&state=s")).StatusCode, 200);
  ASSERT_TRUE(WaitUntil([&] { return outcome->done; }));
  EXPECT_EQ(outcome->code, QStringLiteral("abc"));
}

TEST_F(OAuthCallbackListenerTest, RequestsOutsideTheCallbackPathOrHostNeverComplete) {
  const int port = Start();
  auto outcome = Await(listener_.WaitForCodeAsync(QStringLiteral("s")));

  // Both requests carry the right code and state, so the path alone is refused. /callbackx/ shows
  // that a path which merely begins like the callback does not count.
  EXPECT_EQ(Browse(port, QStringLiteral("/favicon.ico?code=abc&state=s")).StatusCode, 404);
  EXPECT_EQ(Browse(port, QStringLiteral("/callbackx/?code=abc&state=s")).StatusCode, 404);
  // Another host name for the same port (a page rebinding its own name to 127.0.0.1).
  HttpRequest foreign;
  foreign.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/callback/?code=abc&state=s").arg(port));
  foreign.Headers = {{"Host", "evil.example:" + QByteArray::number(port)}};
  Result<HttpResponse> refused = WaitFor(client_->SendAsync(foreign));
  ASSERT_TRUE(refused.IsOk());
  EXPECT_EQ(refused.Value().StatusCode, 400);
  EXPECT_FALSE(outcome->done);

  // The listener still serves the real answer afterwards.
  EXPECT_EQ(Browse(port, QStringLiteral("/callback/?code=abc&state=s")).StatusCode, 200);
  ASSERT_TRUE(WaitUntil([&] { return outcome->done; }));
  EXPECT_EQ(outcome->code, QStringLiteral("abc"));
}

TEST_F(OAuthCallbackListenerTest, CancellingEndsTheWaitCancelledAndFreesThePort) {
  const int port = Start();
  CancellationTokenSource cancel;
  auto outcome = Await(listener_.WaitForCodeAsync(QStringLiteral("s"), cancel.Token()));
  EXPECT_TRUE(PortAcceptsConnections(port));

  cancel.Cancel();

  ASSERT_TRUE(WaitUntil([&] { return outcome->done; }));
  EXPECT_TRUE(outcome->cancelled);
  EXPECT_FALSE(PortAcceptsConnections(port));
  // The task is discarded without being awaited, so the error has to come from the call itself;
  // one stored in the task would go unnoticed. The cancelled wait has used up the start, and
  // another wait needs a new one.
  try {
    (void)listener_.WaitForCodeAsync(QStringLiteral("s"));
    FAIL() << "a wait without a new start must fail";
  } catch (const InvalidStateError& e) {
    EXPECT_STREQ(e.what(), "Call StartAndGetRedirectUriAsync first.");
  }
}

TEST_F(OAuthCallbackListenerTest, EachStartListensOnANewLoopbackPortAndDisposeClosesIt) {
  const int first = Start();
  const int second = Start();
  EXPECT_NE(first, second);
  EXPECT_FALSE(PortAcceptsConnections(first));
  EXPECT_TRUE(PortAcceptsConnections(second));
  // Bound to the IPv4 loopback address, not to every interface.
  QTcpSocket other;
  other.connectToHost(QHostAddress::AnyIPv6, static_cast<quint16>(second));
  EXPECT_FALSE(other.waitForConnected(500));

  auto outcome = Await(listener_.WaitForCodeAsync(QStringLiteral("s")));
  // Disposing while a wait is pending ends it as a cancellation, not with an error text.
  listener_.Dispose();
  ASSERT_TRUE(WaitUntil([&] { return outcome->done; }));
  EXPECT_TRUE(outcome->cancelled);
  EXPECT_FALSE(PortAcceptsConnections(second));
  // Port() keeps the last number after the port is closed, so a value there does not mean that the
  // listener is open.
  EXPECT_EQ(listener_.Port(), second);
}

TEST(OAuthPkceTest, ChallengeReproducesTheRfc7636Example) {
  EXPECT_EQ(OAuthPkce::ComputeCodeChallenge(
                QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
  // The verifier itself, from the RFC's 32 octets.
  const unsigned char octets[] = {116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                  125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                  191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
  // 32 octets are 256 bits, which at six bits a character take 43 characters without padding.
  EXPECT_EQ(OAuthPkce::Base64UrlEncode(
                QByteArrayView(reinterpret_cast<const char*>(octets), sizeof(octets))),
            QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"));
}

TEST(OAuthPkceTest, Base64UrlReplacesTheUnsafeCharactersAndDropsPadding) {
  // Standard base64 "+/+/" and "+/8=" with padding.
  EXPECT_EQ(OAuthPkce::Base64UrlEncode(QByteArray::fromHex("fbfffbff")), QStringLiteral("-__7_w"));
  // The 16 bits give 62, 63 and then the last four bits filled up with zeros, 60, which is written
  // as 8. The = that would round this up to four characters is left out.
  EXPECT_EQ(OAuthPkce::Base64UrlEncode(QByteArray::fromHex("fbff")), QStringLiteral("-_8"));
  EXPECT_EQ(OAuthPkce::Base64UrlEncode(QByteArray()), QString());
  const QString verifier = OAuthPkce::RandomBase64Url();
  EXPECT_EQ(verifier.size(), 43);
  EXPECT_NE(verifier, OAuthPkce::RandomBase64Url());
}

}  // namespace o_auth_callback_listener_test
}  // namespace quintavel
