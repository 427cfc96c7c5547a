#include "Composition/CompositionDefaults.h"

#include <QObject>
#include <QThread>
#include <exception>
#include <future>

#include "Infrastructure/Http/HttpClientFactory.h"

namespace quintavel {

namespace {
QCoro::Task<> RunToEnd(std::function<QCoro::Task<>()> step, std::promise<void>* done) {
  try {
    co_await step();
    done->set_value();
  } catch (...) {
    done->set_exception(std::current_exception());
  }
}
}  // namespace

std::shared_ptr<IHttpClientFactory> CompositionDefaults::DefaultHttpClientFactory(
    std::optional<QUrl> base_address) {
  return std::make_shared<HttpClientFactory>(std::move(base_address));
}

void CompositionDefaults::RunSync(std::function<QCoro::Task<>()> step) {
  QThread thread;
  thread.setObjectName(QStringLiteral("quintavel-run-sync"));
  thread.start();
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  {
    QObject context;
    context.moveToThread(&thread);
    QMetaObject::invokeMethod(
        &context, [&step, &done] { RunToEnd(std::move(step), &done); }, Qt::QueuedConnection);
    finished.wait();
    thread.quit();
    thread.wait();
  }
  finished.get();
}

}  // namespace quintavel
