// The commit of one edit in a journal folder of year files under git (100k and 1M generated
// transactions, about ten year files): GitService's commit of the changed year file, and the git
// command line's `git add -A` + `git commit` of the same change in a copy of the folder, side by
// side in one run. Each iteration changes one line in the middle of the middle year file
// (untimed) and times the commit only, after one untimed edit and commit. The folders are made in
// the working folder (run from the build folder) and removed at the end.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <map>
#include <memory>
#include <string>

#include "Common/Bus/LocalBus.h"
#include "GeneratedYearFolder.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "RunToEnd.h"

namespace quintavel {
namespace {

using bench::GeneratedYearFolder;
using bench::RunGit;

const GeneratedYearFolder& FolderOf(int transactions, const char* role) {
  static std::map<std::pair<int, std::string>, std::unique_ptr<GeneratedYearFolder>> folders;
  std::unique_ptr<GeneratedYearFolder>& folder = folders[{transactions, role}];
  if (!folder) {
    folder = std::make_unique<GeneratedYearFolder>(transactions, QStringLiteral("commit-bench"));
  }
  return *folder;
}

void BM_CommitOneEditInYearFolder(benchmark::State& state) {
  const GeneratedYearFolder& folder = FolderOf(static_cast<int>(state.range(0)), "service");
  auto bus = std::make_shared<LocalBus>();
  GitService git(std::make_shared<SettingsService>(folder.Inside(QStringLiteral("app"))), bus);
  if (!RunToEnd(git.InitializeAsync(folder.Journal())).IsOk()) {
    state.SkipWithError("initialize failed");
    return;
  }
  // Kept across repetitions, which reuse the folder: an edit never brings back a text (and so a
  // blob) that an earlier one committed.
  static int serial = 0;
  // One commit untimed first: the folder's first commit was written in the same instant as its
  // files, so the next comparison of the folder with the index reads every file again to tell
  // whether it changed (as git does); an edit in a folder opened later meets none of that.
  folder.Edit(++serial);
  if (!RunToEnd(git.CommitAsync(QStringLiteral("Edit %1").arg(serial))).IsOk()) {
    state.SkipWithError("first commit failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    folder.Edit(++serial);
    state.ResumeTiming();
    const Result<> committed = RunToEnd(git.CommitAsync(QStringLiteral("Edit %1").arg(serial)));
    if (!committed.IsOk()) {
      state.SkipWithError(qUtf8Printable(committed.Error().Message));
      break;
    }
  }
}
BENCHMARK(BM_CommitOneEditInYearFolder)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// `git add -A`, then `git commit`.
bool CommitAll(const QString& journal, const QString& message) {
  return RunGit(journal, {QStringLiteral("add"), QStringLiteral("-A")}) &&
         RunGit(journal,
                {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
}

// The same change committed by the git command line.
void BM_GitCommandLineCommitOneEditInYearFolder(benchmark::State& state) {
  const GeneratedYearFolder& folder = FolderOf(static_cast<int>(state.range(0)), "command line");
  const QString journal = folder.Journal();
  // A repetition finds the folder's history started by the first one (a second start commit
  // would have nothing to commit).
  if (!QFileInfo::exists(journal + QStringLiteral("/.git")) &&
      (!RunGit(journal, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
                         QStringLiteral("main")}) ||
       !CommitAll(journal, QStringLiteral("Start history")))) {
    state.SkipWithError("git init failed");
    return;
  }
  static int serial = 0;
  folder.Edit(++serial);
  if (!CommitAll(journal, QStringLiteral("Edit %1").arg(serial))) {
    state.SkipWithError("first commit failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    folder.Edit(++serial);
    state.ResumeTiming();
    if (!CommitAll(journal, QStringLiteral("Edit %1").arg(serial))) {
      state.SkipWithError("git commit failed");
      break;
    }
  }
}
BENCHMARK(BM_GitCommandLineCommitOneEditInYearFolder)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace quintavel
