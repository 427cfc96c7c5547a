#include "Infrastructure/Git/GitTransferStream.h"

#include <fcntl.h>
#include <git2.h>
#include <git2/sys/stream.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace quintavel::git {

namespace {

struct Limits {
  std::chrono::milliseconds stall;
  std::stop_token stop;
};

thread_local const Limits* current_limits = nullptr;
std::atomic<long long> default_stall_ms{100000};

// How long one poll waits before it looks at the cancellation again.
constexpr int kSliceMs = 100;

struct TimedStream {
  git_stream parent;
  std::string host;
  std::string port;
  int fd = -1;
};

void SetError(const QString& message) {
  git_error_set_str(GIT_ERROR_NET, message.toUtf8().constData());
}

QString StallText(std::chrono::milliseconds stall) {
  return QStringLiteral("The server did not answer for %1 s; the transfer was stopped.")
      .arg(static_cast<double>(stall.count()) / 1000.0);
}

// Waits until `fd` is ready for `events`: 0, or -1 with libgit2's error set (time-out, cancel,
// or a poll failure).
int WaitReady(int fd, short events) {
  const Limits fallback{TransferStallTimeout(), {}};
  const Limits& limits = current_limits ? *current_limits : fallback;
  const auto deadline = std::chrono::steady_clock::now() + limits.stall;
  for (;;) {
    if (limits.stop.stop_requested()) {
      SetError(QStringLiteral("The transfer was cancelled."));
      return -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      SetError(StallText(limits.stall));
      return -1;
    }
    pollfd polled{fd, events, 0};
    const int wait = static_cast<int>(std::min<long long>(left.count(), kSliceMs));
    const int ready = ::poll(&polled, 1, wait);
    if (ready > 0) return 0;
    if (ready < 0 && errno != EINTR) {
      SetError(QStringLiteral("Waiting for the server failed: ") +
               QString::fromLocal8Bit(std::strerror(errno)));
      return -1;
    }
  }
}

int StreamConnect(git_stream* stream) {
  auto* timed = reinterpret_cast<TimedStream*>(stream);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int resolved = ::getaddrinfo(timed->host.c_str(), timed->port.c_str(), &hints, &found);
  if (resolved != 0) {
    SetError(QStringLiteral("Cannot resolve %1: %2")
                 .arg(QString::fromStdString(timed->host),
                      QString::fromLocal8Bit(gai_strerror(resolved))));
    return -1;
  }
  int result = -1;
  for (addrinfo* address = found; address; address = address->ai_next) {
    const int fd =
        ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) continue;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    int connected = ::connect(fd, address->ai_addr, address->ai_addrlen);
    if (connected != 0 && errno == EINPROGRESS) {
      if (WaitReady(fd, POLLOUT) != 0) {
        ::close(fd);
        // A time-out or a cancel ends the connect; another address would only wait again.
        ::freeaddrinfo(found);
        return -1;
      }
      int problem = 0;
      socklen_t size = sizeof(problem);
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &problem, &size);
      connected = problem == 0 ? 0 : -1;
      if (problem != 0) errno = problem;
    }
    if (connected == 0) {
      timed->fd = fd;
      result = 0;
      break;
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  ::freeaddrinfo(found);
  if (result != 0) {
    SetError(QStringLiteral("Cannot connect to %1:%2: %3")
                 .arg(QString::fromStdString(timed->host), QString::fromStdString(timed->port),
                      QString::fromLocal8Bit(std::strerror(errno))));
  }
  return result;
}

ssize_t StreamRead(git_stream* stream, void* data, size_t length) {
  auto* timed = reinterpret_cast<TimedStream*>(stream);
  for (;;) {
    if (WaitReady(timed->fd, POLLIN) != 0) return -1;
    const ssize_t got = ::recv(timed->fd, data, length, 0);
    if (got >= 0) return got;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
    SetError(QStringLiteral("Reading from the server failed: ") +
             QString::fromLocal8Bit(std::strerror(errno)));
    return -1;
  }
}

ssize_t StreamWrite(git_stream* stream, const char* data, size_t length, int /*flags*/) {
  auto* timed = reinterpret_cast<TimedStream*>(stream);
  size_t sent = 0;
  while (sent < length) {
    if (WaitReady(timed->fd, POLLOUT) != 0) return -1;
    const ssize_t put = ::send(timed->fd, data + sent, length - sent, MSG_NOSIGNAL);
    if (put >= 0) {
      sent += static_cast<size_t>(put);
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
    SetError(QStringLiteral("Writing to the server failed: ") +
             QString::fromLocal8Bit(std::strerror(errno)));
    return -1;
  }
  return static_cast<ssize_t>(sent);
}

int StreamClose(git_stream* stream) {
  auto* timed = reinterpret_cast<TimedStream*>(stream);
  if (timed->fd >= 0) ::close(timed->fd);
  timed->fd = -1;
  return 0;
}

void StreamFree(git_stream* stream) {
  auto* timed = reinterpret_cast<TimedStream*>(stream);
  StreamClose(stream);
  delete timed;
}

int StreamInit(git_stream** out, const char* host, const char* port) {
  auto* timed = new TimedStream();
  timed->parent.version = GIT_STREAM_VERSION;
  timed->parent.encrypted = 0;
  timed->parent.proxy_support = 0;
  timed->parent.connect = StreamConnect;
  timed->parent.read = StreamRead;
  timed->parent.write = StreamWrite;
  timed->parent.close = StreamClose;
  timed->parent.free = StreamFree;
  timed->host = host ? host : "";
  timed->port = port ? port : "";
  *out = &timed->parent;
  return 0;
}

}  // namespace

ScopedTransferLimits::ScopedTransferLimits(std::chrono::milliseconds stall, std::stop_token stop)
    : previous_(current_limits) {
  current_limits = new Limits{stall, std::move(stop)};
}

ScopedTransferLimits::~ScopedTransferLimits() {
  delete current_limits;
  current_limits = static_cast<const Limits*>(previous_);
}

std::chrono::milliseconds TransferStallTimeout() {
  return std::chrono::milliseconds(default_stall_ms.load());
}

void SetTransferStallTimeout(std::chrono::milliseconds stall) {
  default_stall_ms.store(stall.count());
}

void RegisterTimedSocketStream() {
  static const int registered = [] {
    git_stream_registration registration{};
    registration.version = GIT_STREAM_VERSION;
    registration.init = StreamInit;
    registration.wrap = nullptr;
    return git_stream_register(GIT_STREAM_STANDARD, &registration);
  }();
  (void)registered;
}

}  // namespace quintavel::git
