// A child process moves through the journal's git history (undo, redo, restore) or merges a
// branch, and is killed with SIGKILL just before one of its file writes (a seeded sample of
// them). After every kill the next start (the journal loaded, the repository opened) must give
// exactly the state before the move or after it: the folder as its HEAD commit has it, HEAD and
// the redo tags of that same state, nothing left to commit, hledger reading the journal and the
// history opening.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator64>
#include <algorithm>
#include <set>

#include "Common/Bus/LocalBus.h"
#include "GitServiceFixture.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Persistence/CrashScenario.h"
#include "Infrastructure/Persistence/JournalIntent.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

// What the kill test compares: the commit HEAD names, its tree, and the redo tags.
struct RepositoryState {
  QString Head;
  QString Tree;
  QString Tags;
  bool operator==(const RepositoryState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RepositoryState& state) {
  return out << "HEAD " << state.Head.toStdString() << " tree " << state.Tree.toStdString()
             << " tags [" << state.Tags.toStdString() << "]";
}

struct Move {
  const char* Name;
  QStringList Before;  // child runs that make the starting state, unkilled
  QString Verb;
  QString Argument;  // "<c1>" stands for the first commit
  // The merge's commit is new each run: only its tree is compared.
  bool NewCommit = false;
  // A merge left open for the user's choices is undone by the next start: only "before".
  bool OnlyBefore = false;
};

void PrintTo(const Move& move, std::ostream* out) { *out << move.Name; }

class HistoryCrashTest : public testing::TempDirTest, public ::testing::WithParamInterface<Move> {
 protected:
  QString Git(const QString& folder, const QStringList& arguments, int* exit_code = nullptr) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(
        QStringLiteral("git"),
        QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Tester"), QStringLiteral("-c"),
                    QStringLiteral("user.email=t@example.invalid")} +
            arguments);
    process.waitForFinished(-1);
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (exit_code) {
      *exit_code = code;
    } else if (code != 0) {
      ADD_FAILURE() << "git " << arguments.join(u' ').toStdString() << ": "
                    << process.readAllStandardError().toStdString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }

  void Commit(const QString& folder, const QString& message) {
    Git(folder, {QStringLiteral("add"), QStringLiteral("-A")});
    Git(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
  }

  static void Edit(const QString& path, const std::function<QByteArray(QByteArray)>& change) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = change(file.readAll());
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }

  // Four commits on main over several files, and two branches from the second: one that merges
  // cleanly, one that conflicts with the fourth commit.
  void MakeRepository(const QString& folder) {
    testing::WriteCrashJournal(folder);
    QDir(folder + QStringLiteral("/.git")).removeRecursively();
    Git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
                 QStringLiteral("main")});
    Commit(folder, QStringLiteral("c1"));
    Edit(folder + QStringLiteral("/includes/2024.journal"), [](QByteArray text) {
      return text + "2024-07-02 Market\n    Expenses:Food  $12.50\n    Assets:Cash\n\n";
    });
    Commit(folder, QStringLiteral("c2"));
    Git(folder, {QStringLiteral("branch"), QStringLiteral("clean")});
    Git(folder, {QStringLiteral("branch"), QStringLiteral("conflict")});
    Edit(folder + QStringLiteral("/main.journal"),
         [](QByteArray text) { return text + "\ninclude includes/2025.journal\n"; });
    QFile year(folder + QStringLiteral("/includes/2025.journal"));
    ASSERT_TRUE(year.open(QIODevice::WriteOnly));
    year.write("2025-01-03 Landlord\n    Expenses:Rent  $900.00\n    Assets:Bank\n\n");
    year.close();
    Commit(folder, QStringLiteral("c3"));
    Edit(folder + QStringLiteral("/includes/2023.journal"), [](QByteArray text) {
      const qsizetype at = text.indexOf("2023-03-");
      const qsizetype end = text.indexOf("\n\n", at) + 2;
      return text.left(at) + text.mid(end);
    });
    Edit(folder + QStringLiteral("/accounts.journal"),
         [](QByteArray text) { return text + "account Expenses:Travel\n"; });
    Commit(folder, QStringLiteral("c4"));

    Git(folder, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("clean")});
    Edit(folder + QStringLiteral("/includes/2023.journal"), [](QByteArray text) {
      return text.replace("; Transactions for 2023", "; Transactions for 2023, checked") +
             "2023-12-30 Bakery\n    Expenses:Food  $4.20\n    Assets:Cash\n\n";
    });
    Commit(folder, QStringLiteral("other device: clean"));
    Git(folder, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("conflict")});
    Edit(folder + QStringLiteral("/accounts.journal"),
         [](QByteArray text) { return text + "account Expenses:Gifts\n"; });
    Edit(folder + QStringLiteral("/includes/2024.journal"), [](QByteArray text) {
      return text + "2024-08-09 Florist\n    Expenses:Fun  $30.00\n    Assets:Bank\n\n";
    });
    Commit(folder, QStringLiteral("other device: conflict"));
    Git(folder, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  }

  void Copy(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    ASSERT_TRUE(copy.waitForFinished(-1));
    ASSERT_EQ(copy.exitCode(), 0);
  }

  // Runs the child; gives its output, and whether it was killed.
  QString RunChild(const QString& folder, const QString& verb, const QString& argument,
                   std::optional<int> kill_at, bool* killed = nullptr) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUINTAVEL_TEST_WRITE_FAULT"));
    if (kill_at) {
      environment.insert(QStringLiteral("QUINTAVEL_TEST_WRITE_FAULT"),
                         QStringLiteral("kill:%1").arg(*kill_at));
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(QUINTAVEL_HISTORY_CRASH_CHILD), {folder, verb, argument});
    EXPECT_TRUE(child.waitForFinished(-1));
    const bool was_killed = child.exitStatus() == QProcess::CrashExit;
    if (killed) *killed = was_killed;
    if (!was_killed) {
      EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    }
    return QString::fromUtf8(child.readAll());
  }

  RepositoryState StateOf(const QString& folder) {
    return RepositoryState{
        Git(folder, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}),
        Git(folder, {QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}),
        Git(folder,
            {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname) %(objectname)"),
             QStringLiteral("refs/tags")})};
  }

  // What the program does when it starts on the folder: the journal loaded (which undoes an
  // interrupted operation), then the repository opened (which commits what is left over).
  void Start(const QString& folder) {
    testing::CrashWorld world(folder);
    const Result<Unit> loaded = world.Load();
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
    GitService git(std::make_shared<testing::StubSettingsService>(), std::make_shared<LocalBus>());
    const Result<> opened = WaitFor(git.InitializeAsync(folder));
    ASSERT_TRUE(opened.IsOk()) << opened.Error().Message.toStdString();
    const auto history = WaitFor(git.GetHistoryAsync(0, 20));
    ASSERT_TRUE(history.IsOk()) << history.Error().Message.toStdString();
    EXPECT_FALSE(history.Value().empty());
    testing::DrainEvents();
  }
};

TEST_P(HistoryCrashTest, EveryKillLeavesTheStateBeforeOrAfterTheMove) {
  const Move move = GetParam();
  const QString base = Path(QStringLiteral("base"));
  MakeRepository(base);
  const QString first = Git(base, {QStringLiteral("rev-list"), QStringLiteral("--max-parents=0"),
                                   QStringLiteral("HEAD")});
  const QString argument = move.Argument == QStringLiteral("<c1>") ? first : move.Argument;
  for (const QString& before : move.Before) {
    const QStringList parts = before.split(u' ');
    RunChild(base, parts[0], parts[1], std::nullopt);
  }
  const RepositoryState before = StateOf(base);

  const QString dry = Path(QStringLiteral("dry"));
  Copy(base, dry);
  const QString output = RunChild(dry, move.Verb, argument, std::nullopt);
  ASSERT_TRUE(output.contains(QStringLiteral(" ok"))) << output.toStdString();
  const int writes = output.section(u' ', 1, 1).toInt();
  ASSERT_GT(writes, 3) << output.toStdString();
  Start(dry);
  const RepositoryState after = StateOf(dry);
  if (!move.OnlyBefore) {
    ASSERT_NE(after.Tree, before.Tree);
  }

  // Every write point up to a dozen; beyond that a seeded sample with the first and the last.
  std::set<int> points{1, writes};
  QRandomGenerator64 random(0x5eed0000u + static_cast<quint32>(writes));
  while (static_cast<int>(points.size()) < std::min(writes, 12)) {
    points.insert(1 + static_cast<int>(random.bounded(static_cast<quint32>(writes))));
  }
  int ended_before = 0;
  int ended_after = 0;
  const QString folder = Path(QStringLiteral("killed"));
  for (const int point : points) {
    SCOPED_TRACE(QStringLiteral("%1, killed before write %2 of %3")
                     .arg(QString::fromLatin1(move.Name))
                     .arg(point)
                     .arg(writes)
                     .toStdString());
    Copy(base, folder);
    bool killed = false;
    RunChild(folder, move.Verb, argument, point, &killed);
    EXPECT_TRUE(killed);
    Start(folder);
    if (HasFatalFailure()) return;
    const RepositoryState now = StateOf(folder);
    const bool is_before = now == before;
    const bool is_after =
        move.NewCommit ? now.Tree == after.Tree && now.Tags == after.Tags : now == after;
    EXPECT_TRUE(is_before || (is_after && !move.OnlyBefore)) << now;
    ended_before += is_before;
    ended_after += is_after;
    EXPECT_EQ(Git(folder, {QStringLiteral("status"), QStringLiteral("--porcelain"),
                           QStringLiteral("--untracked-files=all")}),
              QString());
    EXPECT_FALSE(QFileInfo::exists(JournalIntent::LogPathFor(folder)));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.git/index.lock")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.git/MERGE_HEAD")));
    QString said;
    EXPECT_TRUE(testing::CrashWorld(folder).HledgerAccepts(&said)) << said.toStdString();
  }
  EXPECT_GT(ended_before, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, HistoryCrashTest,
    ::testing::Values(
        Move{"Undo1", {}, QStringLiteral("undo"), QStringLiteral("1")},
        Move{"Undo3", {}, QStringLiteral("undo"), QStringLiteral("3")},
        Move{"Redo", {QStringLiteral("undo 2")}, QStringLiteral("redo"), QStringLiteral("2")},
        Move{"Restore", {}, QStringLiteral("restore"), QStringLiteral("<c1>")},
        Move{"CleanMerge", {}, QStringLiteral("merge"), QStringLiteral("clean"), true},
        Move{"MergeWithConflicts",
             {},
             QStringLiteral("begin-merge"),
             QStringLiteral("conflict"),
             false,
             true}),
    [](const ::testing::TestParamInfo<Move>& info) { return std::string(info.param.Name); });

// While a sync's merge waits for the user's choices the journal's files are the merge's: every
// journal write is refused with a message saying why, and nothing is written.
class OpenSyncMergeTest : public testing::TempDirTest {};

TEST_F(OpenSyncMergeTest, EveryJournalWriteIsRefusedWhileASyncWaitsForChoices) {
  const QString folder = Path(QStringLiteral("journal"));
  testing::WriteCrashJournal(folder);
  testing::CrashWorld world(folder);
  ASSERT_TRUE(world.Load().IsOk());
  const auto before = testing::JournalBytes(folder);
  QFile marker(folder + QStringLiteral("/.git/") + QLatin1String(GitService::kSyncMergeFileName));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();

  for (const testing::CrashOp op :
       {testing::CrashOp::Edit, testing::CrashOp::Add, testing::CrashOp::Delete,
        testing::CrashOp::RenameAccount, testing::CrashOp::SetAllocation}) {
    SCOPED_TRACE(testing::CrashOpName(op).toStdString());
    const Result<Unit> written = world.Run(op, 7);
    ASSERT_FALSE(written.IsOk());
    EXPECT_TRUE(written.Error().Message.contains(QStringLiteral("waiting for your choices")))
        << written.Error().Message.toStdString();
    EXPECT_EQ(testing::JournalBytes(folder), before);
  }
  QFile::remove(marker.fileName());
  EXPECT_TRUE(world.Run(testing::CrashOp::Edit, 7).IsOk());
}

}  // namespace
}  // namespace quintavel
