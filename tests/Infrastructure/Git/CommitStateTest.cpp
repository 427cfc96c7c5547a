// A repository whose commits fail (a broken index, emptied objects) is said, once, on the bus;
// the journal's files stay as they were, and a commit that goes through again says so.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>

#include "Common/Bus/Events.h"
#include "Common/Bus/Subscriber.h"
#include "GitServiceFixture.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {
namespace commit_state_test {

const QByteArray kJournal = "2024-01-02 Grocer\n    Expenses:Food  $4.00\n    Assets:Cash\n";
const QByteArray kEdited = "2024-01-02 Grocer\n    Expenses:Food  $5.00\n    Assets:Cash\n";

struct Breakage {
  const char* Name;
  std::function<void(const QString& git_folder)> Break;
  // What the problem said names.
  const char* Said;
};

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Every loose object emptied, as a disk that lost them after a crash leaves them.
void EmptyObjects(const QString& git_folder) {
  QDirIterator objects(git_folder + QStringLiteral("/objects"), QDir::Files,
                       QDirIterator::Subdirectories);
  int emptied = 0;
  while (objects.hasNext()) {
    const QString path = objects.next();
    if (path.contains(QStringLiteral("/pack/")) || path.contains(QStringLiteral("/info/"))) {
      continue;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    WriteBytes(path, {});
    ++emptied;
  }
  ASSERT_GT(emptied, 0);
}

// The last commit's object alone emptied: the trees and files it names are still there, so a
// commit could be made, but only as a new history in place of the old one.
void EmptyLastCommit(const QString& git_folder) {
  QFile head(git_folder + QStringLiteral("/refs/heads/main"));
  ASSERT_TRUE(head.open(QIODevice::ReadOnly));
  const QString sha = QString::fromLatin1(head.readAll()).trimmed();
  const QString path = git_folder + QStringLiteral("/objects/") + sha.left(2) + u'/' + sha.mid(2);
  ASSERT_TRUE(QFile::exists(path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  WriteBytes(path, {});
}

class CommitStateFixture : public GitServiceFixture {
 protected:
  CommitStateFixture() {
    subscription_ = bus_->Subscribe<CommitStateEvent>(
        [this](CommitStateEvent event) { states_.push_back(event.Problem); });
  }
  ~CommitStateFixture() override { subscription_.Dispose(); }

  Subscriber subscription_;
  std::vector<std::optional<QString>> states_;
};

class CommitStateTest : public CommitStateFixture,
                        public ::testing::WithParamInterface<Breakage> {};

TEST_P(CommitStateTest, ABrokenRepositoryIsSaidOnceAndNothingIsCommittedOverIt) {
  WriteJournalFile("main.journal", kJournal);
  Initialize();
  ASSERT_TRUE(WaitFor(service_->CommitAsync(QStringLiteral("Start history"))).IsOk());
  const QString head = HeadSha();
  WriteJournalFile("main.journal", kEdited);
  GetParam().Break(Journal(QStringLiteral(".git")));

  // The next start: the repository opens, its commit of the edit fails and is said.
  service_ = std::make_shared<GitService>(settings_, bus_);
  ASSERT_TRUE(WaitFor(service_->InitializeAsync(Journal())).IsOk());
  ASSERT_EQ(states_.size(), 1U);
  ASSERT_TRUE(states_[0].has_value());
  EXPECT_TRUE(states_[0]->contains(QLatin1String(GetParam().Said))) << states_[0]->toStdString();

  // Automatic commits fail the same way: said once, not on every change.
  for (int change = 0; change < 2; ++change) {
    const JournalChangedEvent changed(QStringLiteral("Edit record"));
    WaitFor(bus_->PublishCore(changed));
    DrainEvents();
  }
  EXPECT_EQ(states_.size(), 1U);
  EXPECT_EQ(ReadJournalFile("main.journal"), kEdited);
  QFile head_file(Journal(QStringLiteral(".git/refs/heads/main")));
  ASSERT_TRUE(head_file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLatin1(head_file.readAll()).trimmed(), head);
}

INSTANTIATE_TEST_SUITE_P(
    Breakages, CommitStateTest,
    ::testing::Values(Breakage{"GarbageIndex",
                               [](const QString& git) {
                                 WriteBytes(git + QStringLiteral("/index"),
                                            QByteArray("DIRC\x00\x00\x00\x02 garbage", 17));
                               },
                               "index"},
                      Breakage{"EmptiedObjects", EmptyObjects, "cannot be read"},
                      Breakage{"EmptiedLastCommit", EmptyLastCommit, "cannot be read"}),
    [](const ::testing::TestParamInfo<Breakage>& info) { return std::string(info.param.Name); });

// Commits that fail and then go through again: both turns are said, so the shell can let edits
// through again.
TEST_F(CommitStateFixture, ACommitThatGoesThroughAgainIsSaid) {
  WriteJournalFile("main.journal", kJournal);
  Initialize();
  ASSERT_TRUE(WaitFor(service_->CommitAsync(QStringLiteral("Start history"))).IsOk());
  const QByteArray index = ReadJournalFile(QStringLiteral(".git/index"));
  WriteBytes(Journal(QStringLiteral(".git/index")), "not an index");
  WriteJournalFile("main.journal", kEdited);
  const JournalChangedEvent edit(QStringLiteral("Edit record"));
  WaitFor(bus_->PublishCore(edit));
  ASSERT_TRUE(WaitUntil([this] { return states_.size() == 1; }));
  ASSERT_TRUE(states_[0].has_value());

  WriteBytes(Journal(QStringLiteral(".git/index")), index);
  WaitFor(bus_->PublishCore(edit));
  ASSERT_TRUE(WaitUntil([this] { return states_.size() == 2; }));
  EXPECT_FALSE(states_[1].has_value());
  EXPECT_EQ(LogMessages().value(0), QStringLiteral("Edit record"));
}

}  // namespace commit_state_test
}  // namespace quintavel::testing
