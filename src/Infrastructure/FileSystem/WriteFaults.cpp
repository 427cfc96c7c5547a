/*
 * Counts writes in process-wide atomics and, once armed, kills the process or throws when the
 * count reaches the chosen number. The first BeforeWrite also reads the environment, whose valid
 * setting goes through Arm and so replaces an earlier one and restarts the count.
 */
#include "Infrastructure/FileSystem/WriteFaults.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <csignal>
#include <mutex>

#include "Common/Exceptions.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quintavel {

namespace {

std::atomic<int> g_kind{static_cast<int>(WriteFaults::Kind::None)};
std::atomic<int> g_nth{0};
std::atomic<int> g_seen{0};
std::once_flag g_environment_read;

void ReadEnvironment() {
  const QByteArray value = qgetenv("QUINTAVEL_TEST_WRITE_FAULT");
  if (value.isEmpty()) return;
  const QList<QByteArray> parts = value.split(':');
  if (parts.size() != 2) return;
  bool ok = false;
  const int nth = parts[1].toInt(&ok);
  if (!ok || nth <= 0) return;
  if (parts[0] == "kill") {
    WriteFaults::Arm(WriteFaults::Kind::Kill, nth);
  } else if (parts[0] == "fail") {
    WriteFaults::Arm(WriteFaults::Kind::Fail, nth);
  }
}

}  // namespace

void WriteFaults::Arm(Kind kind, int nth) {
  g_seen = 0;
  g_nth = nth;
  // Stored last, so a write on another thread that sees the new kind also sees the new number.
  g_kind = static_cast<int>(kind);
}

void WriteFaults::Disarm() {
  g_kind = static_cast<int>(Kind::None);
  g_nth = 0;
}

int WriteFaults::WritesSeen() { return g_seen.load(); }

void WriteFaults::BeforeWrite(const QString& path, bool can_fail) {
  std::call_once(g_environment_read, ReadEnvironment);
  const auto kind = static_cast<Kind>(g_kind.load());
  // Returns before counting, so under the failing kinds a step that cannot fail does not use up a
  // number.
  if ((kind == Kind::Fail || kind == Kind::FailFrom) && !can_fail) return;
  const int seen = ++g_seen;
  if (kind == Kind::None) return;
  // With nth = 3, Fail and Kill act on write 3 alone, while FailFrom acts on 3, 4 and onwards.
  if (kind == Kind::FailFrom ? seen < g_nth.load() : seen != g_nth.load()) return;
  if (kind == Kind::Kill) {
#ifdef Q_OS_UNIX
    ::kill(::getpid(), SIGKILL);
#endif
    std::abort();
  }
  throw Exception(QStringLiteral("Injected write failure: ") + path);
}

}  // namespace quintavel
