// The plain git remote against real git: bare repositories over file:// and git's smart HTTP
// behind a local server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Git/BareRepositoryFixture.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Git/GitServiceFixture.h"
#include "Infrastructure/Git/HttpsGitServer.h"
#include "Infrastructure/Sync/Remotes/GenericGitRemote.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace generic_git_remote_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::WaitFor;

// The token key is built from this id: sync_%1_pat becomes sync_genericgit_c0ffee_pat.
constexpr char kId[] = "genericgit_c0ffee";

// Gives each test its own temporary folder and a credential store that already holds a token.
// Since the remote puts its working folders below the temporary folder, a test can look there for
// what was left behind.
class GenericGitRemoteTest : public testing::BareRepositoryFixture {
 protected:
  // The temporary folder must be redirected before a remote is made, because initialising one
  // creates its working folder there at once.
  void SetUp() override {
    saved_tmpdir_ = qgetenv("TMPDIR");
    QDir().mkpath(Path(QStringLiteral("tmp")));
    qputenv("TMPDIR", Path(QStringLiteral("tmp")).toUtf8());
    secrets_->secrets.insert(QStringLiteral("sync_%1_pat").arg(kId), QStringLiteral("tok"));
  }
  void TearDown() override {
    // A null value means the variable was not set at all. It is then removed again, since setting
    // it to an empty string would leave the process in a different state than before.
    if (saved_tmpdir_.isNull()) {
      qunsetenv("TMPDIR");
    } else {
      qputenv("TMPDIR", saved_tmpdir_);
    }
  }

  static SyncConfig Config(const QString& url, const QString& id = QString::fromLatin1(kId)) {
    return GenericGitSyncConfig{.Id = id, .RemoteUrl = {url}};
  }
  // A remote bound to `url`, initialised.
  std::unique_ptr<GenericGitRemote> Remote(const QString& url) {
    // Each call gives a new remote with a working folder of its own. The check is an EXPECT
    // because a fatal ASSERT cannot be used in a function that returns a value; the error text is
    // only read when the check fails.
    auto remote = std::make_unique<GenericGitRemote>(secrets_);
    const Result<> initialized = WaitFor(remote->InitializeAsync(Config(url)));
    EXPECT_TRUE(initialized.IsOk()) << initialized.Error().Message.toStdString();
    return remote;
  }
  // A server repository whose "main" holds a journal and one year file.
  QString PublishedRemote() {
    // The listing test relies on the exact bytes committed here: 30 in main.journal and 11 in
    // includes/2024.journal, line ends included.
    const QString bare = CreateBareRepository(QStringLiteral("remote.git"));
    CommitToRemote(bare,
                   {{QStringLiteral("main.journal"), QByteArray("include includes/2024.journal\n")},
                    {QStringLiteral("includes/2024.journal"), QByteArray("; the year\n")}},
                   QStringLiteral("Journal"));
    return bare;
  }
  // Looks only at folders directly below the temporary folder, by the start of their name.
  QStringList Leftovers(const QString& prefix) {
    return QDir(Path(QStringLiteral("tmp"))).entryList({prefix + u'*'}, QDir::Dirs);
  }

  QByteArray saved_tmpdir_;
  // Shared with the remotes, so a test can change a token between two of them and the next
  // initialisation finds the new one.
  std::shared_ptr<testing::MemoryCredentialStore> secrets_ =
      std::make_shared<testing::MemoryCredentialStore>();
};

TEST_F(GenericGitRemoteTest, InitialisationNeedsATokenUnderTheRemotesKeyOrTheSharedOne) {
  secrets_->secrets.clear();
  GenericGitRemote without(secrets_);
  EXPECT_EQ(
      WaitFor(without.InitializeAsync(Config(QStringLiteral("file:///x")))).Error(),
      (Error{ErrorCode::Sync::NoToken, QStringLiteral("No personal access token configured")}));

  // An empty per-remote token counts as none; the shared key is used then, and without an id.
  secrets_->secrets.insert(QStringLiteral("sync_%1_pat").arg(kId), QString());
  secrets_->secrets.insert(QStringLiteral("sync_pat"), QStringLiteral("shared"));
  GenericGitRemote with_id(secrets_);
  EXPECT_TRUE(WaitFor(with_id.InitializeAsync(Config(QStringLiteral("file:///x")))).IsOk());
  GenericGitRemote without_id(secrets_);
  EXPECT_TRUE(
      WaitFor(without_id.InitializeAsync(Config(QStringLiteral("file:///x"), QString()))).IsOk());

  // Each initialisation makes its own empty working folder.
  const QFileInfo folder(with_id.CloneFolder());
  EXPECT_TRUE(folder.isDir());
  // The path of a QFileInfo is the parent folder, so this pins where working folders are gathered,
  // and the pattern after it pins the name: eight lower-case hex digits, such as 0f3a9b21.
  EXPECT_EQ(folder.absolutePath(), Path(QStringLiteral("tmp/quintavel-sync")));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(folder.fileName()).hasMatch());
  // Two remotes alive at the same time must not share a folder, or one would work on the other's
  // clone.
  EXPECT_NE(with_id.CloneFolder(), without_id.CloneFolder());
}

TEST_F(GenericGitRemoteTest, AConnectionTestFetchesIntoAThrowawayRepositoryItRemovesAfterwards) {
  const QString bare = PublishedRemote();
  // The unnamed remote lives until the end of the whole expression, so it is still there while
  // WaitFor runs its coroutine to the end.
  EXPECT_TRUE(WaitFor(Remote(FileUrl(bare))->TestConnectionAsync()).IsOk());

  // No repository was made under this name, so the fetch itself has to fail.
  const Result<> failed =
      WaitFor(Remote(FileUrl(Path(QStringLiteral("missing.git"))))->TestConnectionAsync());
  ASSERT_FALSE(failed.IsOk());
  EXPECT_EQ(failed.Error().Code, ErrorCode::Git::TestFailed);
  EXPECT_FALSE(failed.Error().Message.trimmed().isEmpty());
  // Checked after one test that passed and one that failed, so it covers the cleaning up on both
  // ways out.
  EXPECT_THAT(Leftovers(QStringLiteral("quintavel-test-")), IsEmpty());
}

TEST_F(GenericGitRemoteTest, ListingGivesEveryFileOfMainWithBlobSizeAndSha) {
  const QString bare = PublishedRemote();
  const auto remote = Remote(FileUrl(bare));

  const Result<std::vector<SyncFileInfo>> listed =
      WaitFor(remote->ListFilesAsync(QStringLiteral("/")));

  ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
  // Asks the server's repository for the blob id at that path, so the expected checksums come from
  // git and follow the committed content.
  auto sha = [&](const char* path) {
    return Git(bare, {QStringLiteral("rev-parse"), QStringLiteral("main:") + QLatin1String(path)});
  };
  // ElementsAre also fixes the order, by path. The empty time is expected: this remote reports
  // none for its files.
  EXPECT_THAT(listed.Value(),
              ElementsAre(SyncFileInfo{QStringLiteral("includes/2024.journal"), 11,
                                       DateTimeOffset(), sha("includes/2024.journal")},
                          SyncFileInfo{QStringLiteral("main.journal"), 30, DateTimeOffset(),
                                       sha("main.journal")}));

  // The folder is matched without regard to case or to the slashes around it, so /INCLUDES/ finds
  // includes. The path in the result stays relative to the repository, not to the folder asked
  // for.
  const Result<std::vector<SyncFileInfo>> under =
      WaitFor(remote->ListFilesAsync(QStringLiteral("/INCLUDES/")));
  ASSERT_TRUE(under.IsOk());
  ASSERT_EQ(under.Value().size(), 1U);
  EXPECT_EQ(under.Value().front().RelativePath, QStringLiteral("includes/2024.journal"));
}

// A remote serves one sync run; its working clone (the server's whole history) must not pile up
// in the temporary folder run after run. A download handed out before keeps reading.
TEST_F(GenericGitRemoteTest, TheWorkingCloneGoesWithTheRemote) {
  const QString bare = PublishedRemote();
  auto remote = Remote(FileUrl(bare));
  const QString first_folder = remote->CloneFolder();
  // Initialising the same remote again gives it a new working folder and must remove the one it
  // had.
  ASSERT_TRUE(WaitFor(remote->InitializeAsync(Config(FileUrl(bare)))).IsOk());
  EXPECT_FALSE(QFileInfo::exists(first_folder));
  ASSERT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
  const QString folder = remote->CloneFolder();
  // It is the file operation that fills the working folder, which is why main.journal is looked
  // for only after this download. The device is kept past the end of the remote on purpose.
  Result<std::shared_ptr<QIODevice>> download =
      WaitFor(remote->DownloadAsync(QStringLiteral("main.journal")));
  ASSERT_TRUE(download.IsOk());
  ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/main.journal")));

  remote.reset();

  EXPECT_FALSE(QFileInfo::exists(folder));
  // The shared parent folder must be empty as well, so nothing the remote made beside its clone
  // may stay behind.
  EXPECT_THAT(QDir(Path(QStringLiteral("tmp/quintavel-sync")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              IsEmpty());
  // The file under the clone is gone by now, so the device must still deliver the content without
  // finding it by its path.
  EXPECT_EQ(download.Value()->readAll(), QByteArray("include includes/2024.journal\n"));
}

// A sync's check of the server reaches it without cloning its history: the history travels
// through the journal's own repository, and only the file operations read the working clone.
TEST_F(GenericGitRemoteTest, CheckingTheRemoteReachesTheServerWithoutCloningIt) {
  const QString bare = PublishedRemote();
  const auto remote = Remote(FileUrl(bare));
  ASSERT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
  // Had the history been cloned, the files of main would show up here.
  EXPECT_THAT(QDir(remote->CloneFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              IsEmpty());

  // A repository that has no commit yet still counts as reachable, so the check must not depend on
  // main being there.
  const QString empty = CreateBareRepository(QStringLiteral("empty.git"));
  EXPECT_TRUE(WaitFor(Remote(FileUrl(empty))->EnsureRemoteExistsAsync()).IsOk());
}

TEST_F(GenericGitRemoteTest, ARepositoryWithoutMainListsNothing) {
  const QString bare = CreateBareRepository(QStringLiteral("empty.git"));
  const Result<std::vector<SyncFileInfo>> listed =
      WaitFor(Remote(FileUrl(bare))->ListFilesAsync(QStringLiteral("/")));
  // The missing branch means there are no files yet, which is a success with an empty list; only a
  // server that cannot be reached is a failure.
  ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
  EXPECT_THAT(listed.Value(), IsEmpty());
}

TEST_F(GenericGitRemoteTest, AnUnreachableRepositoryIsAFailureNotAnEmptyRemote) {
  const QString missing = FileUrl(Path(QStringLiteral("missing.git")));
  const Result<std::vector<SyncFileInfo>> listed =
      WaitFor(Remote(missing)->ListFilesAsync(QStringLiteral("/")));
  // Reported as an empty list, this would look to a sync as if every file had been deleted on the
  // server.
  ASSERT_FALSE(listed.IsOk());
  EXPECT_EQ(listed.Error().Code, ErrorCode::Git::ListFiles);

  const Result<> ensured = WaitFor(Remote(missing)->EnsureRemoteExistsAsync());
  ASSERT_FALSE(ensured.IsOk());
  // Each operation puts its own code on the same cause, so a caller can tell which step failed.
  EXPECT_EQ(ensured.Error().Code, ErrorCode::Git::EnsureRemote);

  const Result<std::shared_ptr<QIODevice>> downloaded =
      WaitFor(Remote(missing)->DownloadAsync(QStringLiteral("main.journal")));
  ASSERT_FALSE(downloaded.IsOk());
  // Without a clone nothing is known about the file, so the answer must not claim that the file is
  // missing.
  EXPECT_NE(downloaded.Error().Message, QStringLiteral("File not found: main.journal"));
}

TEST_F(GenericGitRemoteTest, DownloadReadsTheClonedFileAndRefusesOthers) {
  const auto remote = Remote(FileUrl(PublishedRemote()));

  const Result<std::shared_ptr<QIODevice>> file =
      WaitFor(remote->DownloadAsync(QStringLiteral("includes/2024.journal")));
  ASSERT_TRUE(file.IsOk()) << file.Error().Message.toStdString();
  EXPECT_EQ(file.Value()->readAll(), QByteArray("; the year\n"));

  EXPECT_EQ(
      WaitFor(remote->DownloadAsync(QStringLiteral("includes/2023.journal"))).Error(),
      (Error{ErrorCode::Git::Download, QStringLiteral("File not found: includes/2023.journal")}));
  // Two steps up from a working folder below tmp/quintavel-sync is tmp itself, so this path leads
  // to tmp/secret, outside the clone. It ends in the same error code as a missing file.
  const Result<std::shared_ptr<QIODevice>> outside =
      WaitFor(remote->DownloadAsync(QStringLiteral("../../secret")));
  ASSERT_FALSE(outside.IsOk());
  EXPECT_EQ(outside.Error().Code, ErrorCode::Git::Download);
}

TEST_F(GenericGitRemoteTest, UploadAndDeleteCommitAsTheSyncIdentityAndPushMain) {
  const QString bare = PublishedRemote();
  const auto remote = Remote(FileUrl(bare));

  auto content = std::make_shared<QBuffer>();
  content->setData("P 2024-01-05 EUR 1.10 USD\n");
  content->open(QIODevice::ReadOnly);
  ASSERT_TRUE(WaitFor(remote->UploadAsync(QStringLiteral("prices.journal"), content)).IsOk());
  // Read from the server's repository and not from the clone, so it proves that the commit was
  // pushed and not just made.
  EXPECT_EQ(ShowFile(bare, QStringLiteral("main"), QStringLiteral("prices.journal")),
            QByteArray("P 2024-01-05 EUR 1.10 USD\n"));
  // The format prints author, committer and subject, so both identities are checked along with the
  // message.
  EXPECT_EQ(Git(bare, {QStringLiteral("log"), QStringLiteral("-1"),
                       QStringLiteral("--format=%an|%cn|%s"), QStringLiteral("main")}),
            QStringLiteral("Quintavel Sync|Quintavel Sync|Sync update"));

  // The same bytes again change nothing, which is refused.
  auto same = std::make_shared<QBuffer>();
  // A new buffer is needed: the upload has read the first one to its end, and sending that again
  // would deliver no bytes instead of the same ones.
  same->setData("P 2024-01-05 EUR 1.10 USD\n");
  same->open(QIODevice::ReadOnly);
  const Result<> unchanged = WaitFor(remote->UploadAsync(QStringLiteral("prices.journal"), same));
  ASSERT_FALSE(unchanged.IsOk());
  EXPECT_EQ(unchanged.Error().Code, ErrorCode::Git::Upload);

  ASSERT_TRUE(WaitFor(remote->DeleteAsync(QStringLiteral("includes/2024.journal"))).IsOk());
  EXPECT_THAT(LogSubjects(bare, QStringLiteral("main")).mid(0, 1), ElementsAre("Sync delete"));
  // Git keeps no empty folders, so includes disappears with its only file, while the price file
  // uploaded above stays.
  EXPECT_EQ(Git(bare, {QStringLiteral("ls-tree"), QStringLiteral("--name-only"),
                       QStringLiteral("-r"), QStringLiteral("main")}),
            QStringLiteral("main.journal\nprices.journal"));
}

TEST_F(GenericGitRemoteTest, AnUploadToAnEmptyRepositoryStartsItsMain) {
  const QString bare = CreateBareRepository(QStringLiteral("empty.git"));
  const auto remote = Remote(FileUrl(bare));
  // The check passes on the empty repository and leaves it without a main, so the upload has to
  // make the first commit and create the branch on the server.
  ASSERT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
  auto content = std::make_shared<QBuffer>();
  content->setData("; first\n");
  content->open(QIODevice::ReadOnly);

  const Result<> uploaded = WaitFor(remote->UploadAsync(QStringLiteral("main.journal"), content));

  ASSERT_TRUE(uploaded.IsOk()) << uploaded.Error().Message.toStdString();
  EXPECT_EQ(ShowFile(bare, QStringLiteral("main"), QStringLiteral("main.journal")),
            QByteArray("; first\n"));
}

TEST_F(GenericGitRemoteTest, AClonedFolderGetsTheServersMainCheckedOut) {
  const QString bare = PublishedRemote();
  const auto remote = Remote(FileUrl(bare));
  // The service stands for the journal's own repository, apart from the working clone the remote
  // keeps for its file operations.
  auto git = std::make_shared<GitService>(std::make_shared<testing::StubSettingsService>(),
                                          std::make_shared<LocalBus>());
  const QString folder = Path(QStringLiteral("clone"));
  QDir().mkpath(folder);

  const Result<> cloned = WaitFor(remote->InitializeClonedRepoAsync(folder, git));

  ASSERT_TRUE(cloned.IsOk()) << cloned.Error().Message.toStdString();
  // The branch is asked of the service itself, which shows that it now works on the cloned folder.
  // The commit is then compared with the server's, and the file is opened to see that it was
  // checked out and not merely fetched.
  EXPECT_EQ(git->CurrentBranch(), QStringLiteral("main"));
  EXPECT_EQ(RevParse(folder, QStringLiteral("HEAD")), RevParse(bare, QStringLiteral("main")));
  QFile journal(folder + QStringLiteral("/main.journal"));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  EXPECT_EQ(journal.readAll(), QByteArray("include includes/2024.journal\n"));
}

// Basic authentication over git's smart HTTP on this machine.
class GenericGitRemoteHttpTest : public GenericGitRemoteTest {
 protected:
  // The base goes first, since it redirects the temporary folder and fills the credential store
  // that the remotes here use.
  void SetUp() override {
    GenericGitRemoteTest::SetUp();
    const QString served = Path(QStringLiteral("served"));
    QDir().mkpath(served);
    // The repository lies directly below the served folder, so the server's address for books.git
    // leads to it. It starts without commits.
    Git(served, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
                 QStringLiteral("--initial-branch=main"), served + QStringLiteral("/books.git")});
    QDir().mkpath(Path(QStringLiteral("server")));
    // The user name comes from the remote's own constant, so only the token decides whether a
    // request is let in.
    server_ = std::make_unique<testing::HttpsGitServer>(testing::HttpsGitServer::Options{
        served, Path(QStringLiteral("server")), QString::fromLatin1(GenericGitRemote::kUserName),
        QStringLiteral("right-token"), std::nullopt});
    QString error;
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // server.
    ASSERT_TRUE(server_->Start(&error)) << error.toStdString();
  }
  // Undoes SetUp in reverse: the server is gone before the base restores the environment.
  void TearDown() override {
    server_.reset();
    GenericGitRemoteTest::TearDown();
  }

  std::unique_ptr<testing::HttpsGitServer> server_;
};

TEST_F(GenericGitRemoteHttpTest, RefusedCredentialsAreAFailureAndTheRightTokenIsWrittenNowhere) {
  const QString url = server_->Url(QStringLiteral("books.git"));
  // Replaces the token stored by SetUp under the same key, and must come before the remote is
  // made, as the token is looked up on initialisation.
  secrets_->secrets.insert(QStringLiteral("sync_%1_pat").arg(kId), QStringLiteral("wrong-token"));
  const Result<std::vector<SyncFileInfo>> refused =
      WaitFor(Remote(url)->ListFilesAsync(QStringLiteral("/")));
  ASSERT_FALSE(refused.IsOk());
  // The whole error is compared, so refused credentials must give this fixed text in place of
  // whatever git prints.
  EXPECT_EQ(refused.Error(),
            (Error{ErrorCode::Git::ListFiles,
                   QStringLiteral("Authentication failed. Check the URL and token.")}));
  const Result<> test = WaitFor(Remote(url)->TestConnectionAsync());
  ASSERT_FALSE(test.IsOk());
  EXPECT_EQ(test.Error().Code, ErrorCode::Git::TestFailed);

  // The remotes above were initialised with the wrong token, so a new one is made after the
  // exchange.
  secrets_->secrets.insert(QStringLiteral("sync_%1_pat").arg(kId), QStringLiteral("right-token"));
  const auto remote = Remote(url);
  EXPECT_TRUE(WaitFor(remote->TestConnectionAsync()).IsOk());
  auto content = std::make_shared<QBuffer>();
  content->setData("; first\n");
  content->open(QIODevice::ReadOnly);
  ASSERT_TRUE(WaitFor(remote->UploadAsync(QStringLiteral("main.journal"), content)).IsOk());
  const Result<std::vector<SyncFileInfo>> listed =
      WaitFor(remote->ListFilesAsync(QStringLiteral("/")));
  ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
  // The repository was empty before, so the file just uploaded is the only one there can be.
  EXPECT_EQ(listed.Value().size(), 1U);

  QFile config(remote->CloneFolder() + QStringLiteral("/.git/config"));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  const QByteArray text = config.readAll();
  // Finding the address first proves that this is the file where git keeps the remote. A token put
  // into that address or into a header setting would show up in the same text.
  EXPECT_TRUE(text.contains(url.toUtf8())) << text.toStdString();
  EXPECT_FALSE(text.contains("right-token"));
}

}  // namespace generic_git_remote_test
}  // namespace quintavel
