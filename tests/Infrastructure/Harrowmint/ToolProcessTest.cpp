#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "Infrastructure/Harrowmint/ToolProcess.h"
#include "Infrastructure/Security/ChildProcess.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using namespace std::chrono_literals;
using testing::WaitFor;
using testing::WaitUntil;

ToolProcessStart Shell(const QString& script) {
  return ToolProcessStart{.Program = QStringLiteral("/bin/sh"),
                          .Arguments = {QStringLiteral("-c"), script}};
}

struct Lines {
  std::mutex mutex;
  QStringList output;
  QStringList errors;

  void Add(ToolStream stream, const QString& line) {
    std::lock_guard lock(mutex);
    (stream == ToolStream::Output ? output : errors).push_back(line);
  }
};

TEST(ToolProcessTest, LinesEndAtEveryLineEndAndAllArriveBeforeTheExit) {
  auto lines = std::make_shared<Lines>();
  auto process = ToolProcess::Start(
      Shell(
          QStringLiteral("printf 'one\\r\\ntwo\\rthree\\n\\nfour'; printf 'oops\\n' >&2; exit 3")),
      [lines](ToolStream stream, const QString& line) { lines->Add(stream, line); });

  EXPECT_EQ(WaitFor(process->WaitForExitAsync()), 3);
  std::lock_guard lock(lines->mutex);
  EXPECT_EQ(lines->output,
            (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                         QString(), QStringLiteral("four")}));
  EXPECT_EQ(lines->errors, QStringList{QStringLiteral("oops")});
  EXPECT_FALSE(process->TimedOut());
}

TEST(ToolProcessTest, AProgramThatCannotStartThrowsWithTheReason) {
  try {
    ToolProcess::Start(ToolProcessStart{.Program = QStringLiteral("/nonexistent/tool")},
                       [](ToolStream, const QString&) {});
    FAIL() << "started";
  } catch (const ChildProcessException& error) {
    EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Could not start /nonexistent/tool: ")))
        << error.Message().toStdString();
  }
}

// Every tool shares one host thread; what a handler does must not wait on that thread.
TEST(ToolProcessTest, HandlersMayStartAndAwaitOtherTools) {
  struct Seen {
    std::mutex mutex;
    std::shared_ptr<ToolProcess> from_line;
    std::atomic<bool> from_exit_ended = false;
  };
  auto seen = std::make_shared<Seen>();
  auto outer = ToolProcess::Start(
      Shell(QStringLiteral("echo go")),
      [seen](ToolStream, const QString&) {
        auto inner = ToolProcess::Start(Shell(QStringLiteral("exit 4")), {});
        std::lock_guard lock(seen->mutex);
        seen->from_line = inner;
      },
      [seen](int) {
        // The exit handler may block until another tool has ended.
        auto inner = ToolProcess::Start(Shell(QStringLiteral("exit 0")), {});
        seen->from_exit_ended = inner->WaitForExit(30s);
      });

  EXPECT_EQ(WaitFor(outer->WaitForExitAsync()), 0);
  EXPECT_TRUE(WaitUntil([&] { return seen->from_exit_ended.load(); }, 30s));
  std::shared_ptr<ToolProcess> inner;
  {
    std::lock_guard lock(seen->mutex);
    inner = seen->from_line;
  }
  ASSERT_TRUE(inner);
  EXPECT_EQ(WaitFor(inner->WaitForExitAsync()), 4);
}

// A line handler runs on the host, which cannot wait there for a start: a program that cannot
// start ends instead, with its reason said on its error stream.
TEST(ToolProcessTest, AProgramAHandlerCannotStartEndsWithTheReason) {
  auto lines = std::make_shared<Lines>();
  auto seen = std::make_shared<std::pair<std::mutex, std::shared_ptr<ToolProcess>>>();
  auto outer = ToolProcess::Start(
      Shell(QStringLiteral("echo go")), [seen, lines](ToolStream, const QString&) {
        auto inner = ToolProcess::Start(
            ToolProcessStart{.Program = QStringLiteral("/nonexistent/tool")},
            [lines](ToolStream stream, const QString& line) { lines->Add(stream, line); });
        std::lock_guard lock(seen->first);
        seen->second = inner;
      });
  EXPECT_EQ(WaitFor(outer->WaitForExitAsync()), 0);
  std::shared_ptr<ToolProcess> inner;
  {
    std::lock_guard lock(seen->first);
    inner = seen->second;
  }
  ASSERT_TRUE(inner);
  EXPECT_EQ(WaitFor(inner->WaitForExitAsync()), -1);
  std::lock_guard lock(lines->mutex);
  ASSERT_EQ(lines->errors.size(), 1);
  EXPECT_TRUE(lines->errors[0].startsWith(QStringLiteral("Could not start /nonexistent/tool: ")))
      << lines->errors[0].toStdString();
}

}  // namespace
}  // namespace quintavel
