#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>
#include <QUrlQuery>
#include <chrono>
#include <future>
#include <memory>

#include "Common/CancellationToken.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Http/HttpMessageHandler.h"
#include "Support/ContextThread.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using namespace std::chrono_literals;
using testing::CannedResponse;
using testing::LocalHttpServer;
using testing::RecordedRequest;
using testing::WaitFor;
using testing::WaitUntil;

class HttpClientTest : public ::testing::Test {
 protected:
  HttpRequest Get(const QString& path_and_query) const {
    HttpRequest request;
    request.Url = server_.Url(path_and_query);
    return request;
  }

  LocalHttpServer server_;
  HttpClientFactory factory_;
};

TEST_F(HttpClientTest, AnswerCarriesStatusHeadersAndBody) {
  CannedResponse canned = CannedResponse::Json(R"({"ok":true})");
  canned.Headers.push_back({"X-Answer", "forty-two"});
  server_.Respond(canned);

  const Result<HttpResponse> response = WaitFor(factory_.CreateClient()->SendAsync(Get("/a?b=c")));

  ASSERT_TRUE(response.IsOk()) << response.Error().Message.toStdString();
  EXPECT_EQ(response.Value().StatusCode, 200);
  EXPECT_TRUE(response.Value().IsSuccess());
  EXPECT_EQ(response.Value().Body, R"({"ok":true})");
  EXPECT_EQ(response.Value().Header("x-answer"), "forty-two");
  EXPECT_EQ(response.Value().Header("Content-Type"), "application/json");
  ASSERT_EQ(server_.RequestCount(), 1);
  EXPECT_EQ(server_.Requests()[0].Method, "GET");
  EXPECT_EQ(server_.Requests()[0].Target, "/a?b=c");
}

TEST_F(HttpClientTest, StatusOutsideSuccessComesBackAsResponse) {
  for (const int status : {400, 404, 429, 500, 503}) {
    server_.Respond(CannedResponse::Text("nope " + QByteArray::number(status), status));
    const Result<HttpResponse> response = WaitFor(factory_.CreateClient()->SendAsync(Get("/x")));
    ASSERT_TRUE(response.IsOk()) << status << ": " << response.Error().Message.toStdString();
    EXPECT_EQ(response.Value().StatusCode, status);
    EXPECT_FALSE(response.Value().IsSuccess());
    EXPECT_EQ(response.Value().Body, "nope " + QByteArray::number(status));
  }
}

TEST_F(HttpClientTest, HeadersAndBodyAreSentAsGiven) {
  HttpRequest request = Get("/upload");
  request.Method = "PUT";
  request.Headers = {{"Authorization", "Bearer t0ken"},
                     {"Content-Type", "application/json; charset=utf-8"},
                     {"X-Trace", "one"},
                     {"x-trace", "two"}};
  request.Body = QByteArray("{\"name\":\"caf\xC3\xA9\",\"raw\":\"\x01\x02\"}");

  const Result<HttpResponse> response = WaitFor(factory_.CreateClient()->SendAsync(request));

  ASSERT_TRUE(response.IsOk());
  const RecordedRequest received = server_.Requests().at(0);
  EXPECT_EQ(received.Method, "PUT");
  EXPECT_EQ(received.Body, request.Body);
  EXPECT_EQ(received.Header("Authorization"), "Bearer t0ken");
  EXPECT_EQ(received.Header("Content-Type"), "application/json; charset=utf-8");
  // Qt sends one line per name; both values arrive, in order.
  EXPECT_EQ(received.Header("X-Trace"), "one, two");
}

TEST_F(HttpClientTest, PostWithoutContentTypeIsSentAsOctetStream) {
  HttpRequest request = Get("/post");
  request.Method = "POST";
  request.Body = "a=1";

  ASSERT_TRUE(WaitFor(factory_.CreateClient()->SendAsync(request)).IsOk());

  EXPECT_EQ(server_.Requests().at(0).Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(server_.Requests().at(0).Body, "a=1");
}

TEST_F(HttpClientTest, TimeOutEndsTheTransferWithoutShowingTheQuery) {
  CannedResponse hold;
  hold.Hold = true;
  server_.Respond(hold);
  HttpRequest request = Get("/quote?symbol=AAPL&apikey=s3cret-key");
  request.Timeout = 200ms;

  const Result<HttpResponse> response = WaitFor(factory_.CreateClient()->SendAsync(request));

  ASSERT_FALSE(response.IsOk());
  EXPECT_EQ(response.Error().Code, ErrorCode::Exception);
  EXPECT_TRUE(response.Error().Message.contains(QStringLiteral("timed out after 0.2 seconds")))
      << response.Error().Message.toStdString();
  EXPECT_TRUE(response.Error().Message.contains(QStringLiteral("/quote")));
  EXPECT_FALSE(response.Error().Message.contains(QStringLiteral("s3cret")));
}

TEST_F(HttpClientTest, DefaultTimeOutIsOneHundredSeconds) {
  EXPECT_EQ(HttpRequest().Timeout, 100s);
}

TEST_F(HttpClientTest, CancellationEndsAWaitingRequest) {
  CannedResponse hold;
  hold.Hold = true;
  server_.Respond(hold);
  CancellationTokenSource source;
  auto client = factory_.CreateClient();

  bool done = false;
  Result<HttpResponse> response;
  auto send = [&]() -> QCoro::Task<> {
    response = co_await client->SendAsync(Get("/slow"), source.Token());
    done = true;
  };
  QCoro::Task<> task = send();
  ASSERT_TRUE(server_.WaitForRequests(1));
  EXPECT_FALSE(done);
  source.Cancel();
  ASSERT_TRUE(WaitUntil([&] { return done; }));

  ASSERT_FALSE(response.IsOk());
  EXPECT_EQ(response.Error().Code, ErrorCode::Cancelled);
}

TEST_F(HttpClientTest, CancelledTokenSendsNothing) {
  CancellationTokenSource source;
  source.Cancel();

  const Result<HttpResponse> response =
      WaitFor(factory_.CreateClient()->SendAsync(Get("/never"), source.Token()));

  ASSERT_FALSE(response.IsOk());
  EXPECT_EQ(response.Error().Code, ErrorCode::Cancelled);
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(HttpClientTest, RefusedConnectionIsAFailureWithoutTheQuery) {
  quint16 closed_port;
  {
    LocalHttpServer gone;
    closed_port = gone.Port();
  }
  HttpRequest request;
  request.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/latest?apikey=s3cret").arg(closed_port));

  const Result<HttpResponse> response = WaitFor(factory_.CreateClient()->SendAsync(request));

  ASSERT_FALSE(response.IsOk());
  EXPECT_EQ(response.Error().Code, ErrorCode::Exception);
  EXPECT_TRUE(
      response.Error().Message.startsWith(QStringLiteral("The request to http://127.0.0.1")))
      << response.Error().Message.toStdString();
  EXPECT_FALSE(response.Error().Message.contains(QStringLiteral("s3cret")));
}

TEST_F(HttpClientTest, AddressThatIsNotHttpFailsWithoutSending) {
  for (const QString& address :
       {QStringLiteral("ftp://127.0.0.1/file"), QStringLiteral("/relative"), QStringLiteral("")}) {
    HttpRequest request;
    request.Url = QUrl(address);
    const Result<HttpResponse> response = WaitFor(factory_.CreateClient()->SendAsync(request));
    ASSERT_FALSE(response.IsOk()) << address.toStdString();
    EXPECT_EQ(response.Error().Message,
              QStringLiteral("The request address is not a valid http or https address."));
  }
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(HttpClientTest, ClientOnAPoolThreadResumesThere) {
  server_.Respond(CannedResponse::Text("pool"));
  auto client = factory_.CreateClient();
  struct Outcome {
    Qt::HANDLE before = nullptr;
    Qt::HANDLE after = nullptr;
    QByteArray body;
  };
  std::promise<Outcome> promise;
  std::future<Outcome> future = promise.get_future();
  const HttpRequest request = Get("/pool");

  QThreadPool::globalInstance()->start([&] {
    Outcome outcome;
    outcome.before = QThread::currentThreadId();
    auto send = [&]() -> QCoro::Task<QByteArray> {
      Result<HttpResponse> response = co_await client->SendAsync(request);
      outcome.after = QThread::currentThreadId();
      co_return response.IsOk() ? response.Value().Body : QByteArray("failed");
    };
    outcome.body = WaitFor(send());
    promise.set_value(outcome);
  });
  ASSERT_EQ(future.wait_for(20s), std::future_status::ready);

  const Outcome outcome = future.get();
  EXPECT_EQ(outcome.body, "pool");
  EXPECT_EQ(outcome.after, outcome.before);
  EXPECT_NE(outcome.after, QThread::currentThreadId());
}

TEST_F(HttpClientTest, ClientOnAnotherContextThreadResumesOnIt) {
  server_.Respond(CannedResponse::Text("ctx"));
  testing::ContextThread thread;
  auto client = factory_.CreateClient();
  Qt::HANDLE started = nullptr;
  Qt::HANDLE resumed = nullptr;
  QByteArray body;
  std::atomic<bool> done = false;
  std::optional<QCoro::Task<>> running;
  const HttpRequest request = Get("/ctx");

  auto send = [&]() -> QCoro::Task<> {
    Result<HttpResponse> response = co_await client->SendAsync(request);
    resumed = QThread::currentThreadId();
    body = response.IsOk() ? response.Value().Body : QByteArray();
    done = true;
  };

  ASSERT_TRUE(thread.Run([&] {
    started = QThread::currentThreadId();
    running.emplace(send());
  }));
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));

  EXPECT_EQ(body, "ctx");
  EXPECT_EQ(resumed, started);
  thread.Run([&] { running.reset(); });
}

TEST_F(HttpClientTest, ManyRequestsAtOnceAllComeBack) {
  server_.SetHandler([](const RecordedRequest& request) {
    return CannedResponse::Text(request.Target.toUpper());
  });
  auto client = factory_.CreateClient();
  std::vector<QCoro::Task<Result<HttpResponse>>> tasks;
  for (int i = 0; i < 12; ++i) tasks.push_back(client->SendAsync(Get("/n" + QString::number(i))));

  for (int i = 0; i < 12; ++i) {
    const Result<HttpResponse> response = WaitFor(std::move(tasks[i]));
    ASSERT_TRUE(response.IsOk());
    EXPECT_EQ(response.Value().Body, "/N" + QByteArray::number(i));
  }
}

// A stage that sends every request to another server, as the CORS proxy does, and notes the
// order in which stages ran.
class RerouteHandler final : public DelegatingHandler {
 public:
  RerouteHandler(QUrl target, QString tag, std::shared_ptr<QStringList> log)
      : target_(std::move(target)), tag_(std::move(tag)), log_(std::move(log)) {}

  QCoro::Task<Result<HttpResponse>> SendAsync(HttpRequest request,
                                              CancellationToken cancel) override {
    log_->push_back(tag_);
    if (target_.isValid()) {
      QUrl url = request.Url;
      url.setPort(target_.port());
      request.Url = url;
      request.Headers.push_back({"X-Via", tag_.toUtf8()});
    }
    Result<HttpResponse> response = co_await SendInnerAsync(std::move(request), std::move(cancel));
    co_return response;
  }

 private:
  QUrl target_;
  QString tag_;
  std::shared_ptr<QStringList> log_;
};

TEST_F(HttpClientTest, HandlersRunOutermostFirstAndOnlyForTheirName) {
  LocalHttpServer proxy;
  proxy.Respond(CannedResponse::Text("via proxy"));
  server_.Respond(CannedResponse::Text("direct"));
  auto log = std::make_shared<QStringList>();
  factory_.AddHandler(IHttpClientFactory::kSyncRemote, [&] {
    return std::make_shared<RerouteHandler>(QUrl(), QStringLiteral("outer"), log);
  });
  factory_.AddHandler(IHttpClientFactory::kSyncRemote, [&] {
    return std::make_shared<RerouteHandler>(proxy.Url(), QStringLiteral("inner"), log);
  });

  const Result<HttpResponse> routed =
      WaitFor(factory_.CreateClient(IHttpClientFactory::kSyncRemote)->SendAsync(Get("/r")));
  const Result<HttpResponse> direct = WaitFor(factory_.CreateClient()->SendAsync(Get("/r")));

  ASSERT_TRUE(routed.IsOk());
  ASSERT_TRUE(direct.IsOk());
  EXPECT_EQ(routed.Value().Body, "via proxy");
  EXPECT_EQ(proxy.Requests().at(0).Header("X-Via"), "inner");
  EXPECT_EQ(direct.Value().Body, "direct");
  EXPECT_EQ(*log, (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
}

TEST_F(HttpClientTest, BaseAddressResolvesRelativeRequests) {
  server_.Respond(CannedResponse::Text("based"));
  HttpClientFactory factory(server_.Url(QStringLiteral("/v1/")));
  HttpRequest request;
  request.Url = QUrl(QStringLiteral("latest?base=USD"));

  for (const QString& name : {QString(), IHttpClientFactory::kSyncRemote}) {
    const Result<HttpResponse> response = WaitFor(factory.CreateClient(name)->SendAsync(request));
    ASSERT_TRUE(response.IsOk()) << response.Error().Message.toStdString();
  }

  ASSERT_EQ(server_.RequestCount(), 2);
  EXPECT_EQ(server_.Requests()[0].Target, "/v1/latest?base=USD");
  EXPECT_EQ(server_.Requests()[1].Target, "/v1/latest?base=USD");
}

TEST_F(HttpClientTest, DroppingTheClientWhileWaitingStillAnswers) {
  CannedResponse slow = CannedResponse::Text("late");
  slow.Delay = 100ms;
  server_.Respond(slow);
  auto client = factory_.CreateClient();
  QCoro::Task<Result<HttpResponse>> task = client->SendAsync(Get("/late"));
  client.reset();

  const Result<HttpResponse> response = WaitFor(std::move(task));

  ASSERT_TRUE(response.IsOk());
  EXPECT_EQ(response.Value().Body, "late");
}

}  // namespace
}  // namespace quintavel

namespace quintavel {
namespace {

class HttpRedirectTest : public ::testing::Test {
 protected:
  static CannedResponse Redirect(int status, const QUrl& target) {
    CannedResponse redirect;
    redirect.StatusCode = status;
    redirect.Headers = {{"Location", target.toEncoded()}};
    return redirect;
  }
  Result<HttpResponse> Send(HttpRequest request) {
    return WaitFor(factory_.CreateClient()->SendAsync(std::move(request)));
  }

  LocalHttpServer start_;
  LocalHttpServer elsewhere_;
  HttpClientFactory factory_;
};

TEST_F(HttpRedirectTest, CredentialsStayWithTheirOriginWhenRedirectedAway) {
  start_.SetHandler([&](const RecordedRequest& request) {
    if (request.Path() == "/start") return Redirect(302, start_.Url("/same"));
    return Redirect(307, elsewhere_.Url("/away"));
  });
  elsewhere_.Respond(CannedResponse::Text("away"));
  HttpRequest request;
  request.Url = start_.Url("/start");
  request.Headers = {{"Authorization", "Bearer secret"}, {"Cookie", "s=1"}, {"X-Keep", "yes"}};

  const Result<HttpResponse> response = Send(request);

  ASSERT_TRUE(response.IsOk());
  EXPECT_EQ(response.Value().Body, "away");
  ASSERT_EQ(start_.RequestCount(), 2);
  EXPECT_EQ(start_.Requests()[1].Header("Authorization"), "Bearer secret");  // same origin
  const RecordedRequest away = elsewhere_.Requests().at(0);
  EXPECT_TRUE(away.HeaderValues("Authorization").isEmpty());
  EXPECT_TRUE(away.HeaderValues("Cookie").isEmpty());
  EXPECT_EQ(away.Header("X-Keep"), "yes");
}

TEST_F(HttpRedirectTest, MethodAndBodyFollowTheStatusRules) {
  struct Case {
    int status;
    QByteArray method;
    QByteArray body;
  };
  const Case cases[] = {
      {303, "GET", ""}, {302, "GET", ""}, {307, "POST", "payload"}, {308, "POST", "payload"}};
  for (const Case& c : cases) {
    LocalHttpServer origin;
    LocalHttpServer target;
    origin.Respond(Redirect(c.status, target.Url("/next")));
    HttpRequest request;
    request.Method = "POST";
    request.Url = origin.Url("/form");
    request.Headers = {{"Content-Type", "text/plain"}};
    request.Body = "payload";

    ASSERT_TRUE(Send(request).IsOk());

    const RecordedRequest followed = target.Requests().at(0);
    EXPECT_EQ(followed.Method, c.method) << c.status;
    EXPECT_EQ(followed.Body, c.body) << c.status;
  }
}

TEST_F(HttpRedirectTest, EndlessRedirectsEndWithTheLastRedirectAnswer) {
  start_.Respond(Redirect(302, start_.Url("/again")));
  HttpRequest request;
  request.Url = start_.Url("/again");

  const Result<HttpResponse> response = Send(request);

  ASSERT_TRUE(response.IsOk());
  EXPECT_EQ(response.Value().StatusCode, 302);
  EXPECT_EQ(start_.RequestCount(), 21);
}

}  // namespace
}  // namespace quintavel
