// Runs one move through the journal's git history (or one merge) on a journal folder, for the
// history kill tests, and prints how many file writes it made ("writes <n>").
//
//   quintavel_history_crash_child <journal folder> <move> [argument]
//
// Moves: undo <steps>, redo <steps>, restore <sha>, merge <branch> (committed when clean),
// begin-merge <branch> (left open, as a sync leaves it while it waits for the user's choices).
// Exits 0 when the move ran (whatever it reported), 2 on bad arguments, 3 when the repository
// does not open. QUINTAVEL_TEST_WRITE_FAULT=kill:N kills it before its Nth file write.
#include <QCoreApplication>
#include <cstdio>

#include "Application/Contracts/ISettingsService.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/WriteFaults.h"
#include "Infrastructure/Git/GitService.h"
#include "Support/WaitFor.h"

namespace {

class FixedSettings final : public quintavel::ISettingsService {
 public:
  QCoro::Task<quintavel::Settings> LoadAsync(quintavel::CancellationToken) override {
    co_return quintavel::Settings{};
  }
  QCoro::Task<> SaveAsync(quintavel::Settings, quintavel::CancellationToken) override { co_return; }
  QCoro::Task<quintavel::Settings> UpdateAsync(
      std::function<quintavel::Settings(quintavel::Settings)> change,
      quintavel::CancellationToken) override {
    co_return change(quintavel::Settings{});
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) return 2;
  const QString folder = args[1];
  const QString move = args[2];
  const QString argument = args[3];
  using quintavel::testing::WaitFor;

  quintavel::GitService git(std::make_shared<FixedSettings>(),
                            std::make_shared<quintavel::LocalBus>());
  if (!WaitFor(git.InitializeAsync(folder)).IsOk()) return 3;
  QString outcome;
  if (move == QStringLiteral("undo") || move == QStringLiteral("redo")) {
    const auto moved = move == QStringLiteral("undo") ? WaitFor(git.UndoAsync(argument.toInt()))
                                                      : WaitFor(git.RedoAsync(argument.toInt()));
    outcome = moved.IsOk() ? QStringLiteral("ok") : moved.Error().Message;
  } else if (move == QStringLiteral("restore")) {
    const auto moved = WaitFor(git.RestoreToCommitAsync(argument));
    outcome = moved.IsOk() ? QStringLiteral("ok") : moved.Error().Message;
  } else if (move == QStringLiteral("merge")) {
    const auto merged = WaitFor(git.MergeBranchAsync(argument));
    outcome = merged.IsOk() ? QStringLiteral("ok") : merged.Error().Message;
  } else if (move == QStringLiteral("begin-merge")) {
    const auto merged = WaitFor(git.BeginMergeAsync(argument));
    outcome = merged.IsOk() ? QStringLiteral("ok") : merged.Error().Message;
  } else {
    return 2;
  }
  std::printf("writes %d %s\n", quintavel::WriteFaults::WritesSeen(), qPrintable(outcome));
  std::fflush(stdout);
  return 0;
}
