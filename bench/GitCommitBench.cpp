// The commit of one edit in a journal folder of year files under git (100k and 1M generated
// transactions, about ten year files): GitService's commit of the changed year file, and the git
// command line's `git add -A` + `git commit` of the same change in a copy of the folder, side by
// side in one run. Each iteration changes one line in the middle of the middle year file
// (untimed) and times the commit only. The folders are made in the working folder (run from the
// build folder) and removed at the end.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "JournalGenerator.h"
#include "RunToEnd.h"

namespace quintavel {
namespace {

bool RunGit(const QString& folder, const QStringList& arguments) {
  QProcess git;
  git.setWorkingDirectory(folder);
  git.start(QStringLiteral("git"), arguments);
  return git.waitForFinished(600000) && git.exitStatus() == QProcess::NormalExit &&
         git.exitCode() == 0;
}

// A generated journal of `transactions` records as a folder of year files, committed once.
class CommitFolder {
 public:
  explicit CommitFolder(int transactions)
      : dir_(QDir::current().filePath(QStringLiteral("commit-bench-XXXXXX"))) {
    const std::string text = bench::JournalGenerator(11).Generate(transactions);
    bench::WriteYearFolder(text, std::filesystem::path(Journal().toStdString()));
    QDir includes(Journal() + QStringLiteral("/includes"));
    const QStringList years =
        includes.entryList({QStringLiteral("*.journal")}, QDir::Files, QDir::Name);
    middle_ = includes.filePath(years.at(years.size() / 2));
  }

  QString Journal() const { return dir_.filePath(QStringLiteral("journal")); }
  QString AppFolder() const { return dir_.filePath(QStringLiteral("app")); }
  QString MiddleYearFile() const { return middle_; }

  // Changes the memo of a record in the middle of the middle year file, as an edit does.
  void Edit(int serial) const {
    QFile file(middle_);
    if (!file.open(QIODevice::ReadWrite)) return;
    QByteArray bytes = file.readAll();
    const qsizetype line = bytes.indexOf("\n20", bytes.size() / 2) + 1;
    const qsizetype end = bytes.indexOf('\n', line);
    const QByteArray header = bytes.mid(line, end - line);
    const qsizetype memo = header.indexOf(" | ");
    const QByteArray changed =
        (memo < 0 ? header : header.left(memo)) + " | edit " + QByteArray::number(serial);
    bytes.replace(line, end - line, changed);
    file.resize(0);
    file.write(bytes);
  }

 private:
  QTemporaryDir dir_;
  QString middle_;
};

const CommitFolder& FolderOf(int transactions, const char* role) {
  static std::map<std::pair<int, std::string>, std::unique_ptr<CommitFolder>> folders;
  std::unique_ptr<CommitFolder>& folder = folders[{transactions, role}];
  if (!folder) folder = std::make_unique<CommitFolder>(transactions);
  return *folder;
}

void BM_CommitOneEditInYearFolder(benchmark::State& state) {
  const CommitFolder& folder = FolderOf(static_cast<int>(state.range(0)), "service");
  auto bus = std::make_shared<LocalBus>();
  GitService git(std::make_shared<SettingsService>(folder.AppFolder()), bus);
  if (!RunToEnd(git.InitializeAsync(folder.Journal())).IsOk()) {
    state.SkipWithError("initialize failed");
    return;
  }
  int serial = 0;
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

// The same change committed by the git command line: `git add -A`, then `git commit`.
void BM_GitCommandLineCommitOneEditInYearFolder(benchmark::State& state) {
  const CommitFolder& folder = FolderOf(static_cast<int>(state.range(0)), "command line");
  const QString journal = folder.Journal();
  if (!RunGit(journal, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
                        QStringLiteral("main")}) ||
      !RunGit(journal, {QStringLiteral("add"), QStringLiteral("-A")}) ||
      !RunGit(journal,
              {QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
               QStringLiteral("user.email=bench@localhost.invalid"), QStringLiteral("commit"),
               QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start history")})) {
    state.SkipWithError("git init failed");
    return;
  }
  int serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    folder.Edit(++serial);
    state.ResumeTiming();
    if (!RunGit(journal, {QStringLiteral("add"), QStringLiteral("-A")}) ||
        !RunGit(
            journal,
            {QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
             QStringLiteral("user.email=bench@localhost.invalid"), QStringLiteral("commit"),
             QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Edit %1").arg(serial)})) {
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
