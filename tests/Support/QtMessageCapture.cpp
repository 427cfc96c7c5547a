#include "Support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <mutex>

namespace quintavel::testing {

namespace {

std::mutex capture_mutex;
ScopedQtMessageCapture* active_capture = nullptr;
QStringList captured;
QtMessageHandler previous_handler = nullptr;

void FailOnWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // QtInfoMsg sorts above QtWarningMsg, so compare by value, not by order.
  const bool is_problem = (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
                          !IsQtTimingNote(message);
  if (is_problem) {
    std::unique_lock lock(capture_mutex);
    if (active_capture) {
      captured.append(message);
      return;
    }
    lock.unlock();
    ADD_FAILURE() << "Qt warning [" << (context.category ? context.category : "?") << "] "
                  << message.toStdString();
  }
  if (previous_handler) previous_handler(type, context, message);
}

}  // namespace

bool IsQtTimingNote(const QString& message) {
  return message.startsWith(
      QLatin1String("QUnifiedTimer::stopAnimationDriver: driver is not running"));
}

void InstallFailOnQtWarnings() { previous_handler = qInstallMessageHandler(FailOnWarning); }

ScopedQtMessageCapture::ScopedQtMessageCapture() {
  std::lock_guard lock(capture_mutex);
  previous_ = active_capture;
  active_capture = this;
  if (!previous_) captured.clear();
}

ScopedQtMessageCapture::~ScopedQtMessageCapture() {
  std::lock_guard lock(capture_mutex);
  active_capture = previous_;
}

QStringList ScopedQtMessageCapture::Messages() const {
  std::lock_guard lock(capture_mutex);
  return captured;
}

bool ScopedQtMessageCapture::Contains(const QString& fragment) const {
  std::lock_guard lock(capture_mutex);
  for (const QString& message : captured) {
    if (message.contains(fragment)) return true;
  }
  return false;
}

}  // namespace quintavel::testing
