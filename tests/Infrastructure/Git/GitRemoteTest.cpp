// Fetch, push, merge and conflict resolution of GitService against real git: bare repositories
// over file:// and git http-backend behind a local HTTPS server.
#include <git2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "BareRepositoryFixture.h"
#include "Common/Bus/LocalBus.h"
#include "HttpsGitServer.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Git/NativeLibGit2Loader.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace git_remote_test {

using testing::BareRepositoryFixture;
using ::testing::HasSubstr;
using testing::HttpsGitServer;
using ::testing::StartsWith;
using testing::TlsCertificate;
using testing::WaitFor;

constexpr auto kAuthenticationFailed =
    "Authentication failed. Check that your token is valid and has push access.";
constexpr auto kNonFastForward =
    "Push rejected (non-fast-forward). Fetch and merge first, or use force push.";

class FixedSettings final : public ISettingsService {
 public:
  // A copy: g++ 12 moves a member named in co_return out of the object.
  QCoro::Task<Settings> LoadAsync(CancellationToken) override { co_return Settings(settings); }
  QCoro::Task<> SaveAsync(Settings value, CancellationToken) override {
    settings = std::move(value);
    co_return;
  }
  QCoro::Task<Settings> UpdateAsync(std::function<Settings(Settings)> change,
                                    CancellationToken) override {
    settings = change(settings);
    co_return Settings(settings);
  }
  Settings settings;
};

// A remote as the service is given it: where the repository lies and how it is addressed.
struct Remote {
  QString BarePath;
  QString Url;
  std::optional<QString> User;
  std::optional<QString> Token;
};

class GitRemoteTest : public BareRepositoryFixture {
 protected:
  void SetUp() override {
    journal_ = Path(QStringLiteral("journal"));
    QDir().mkpath(journal_);
    service_ = std::make_shared<GitService>(settings_, bus_);
  }

  Remote FileRemote(const QString& name = QStringLiteral("remote.git")) {
    const QString bare = CreateBareRepository(name);
    return Remote{bare, FileUrl(bare), std::nullopt, std::nullopt};
  }

  void InitJournal() { ASSERT_TRUE(WaitFor(service_->InitializeAsync(journal_)).IsOk()); }

  void WriteJournal(const QString& relative, const QByteArray& bytes) {
    WriteFile(QStringLiteral("journal/") + relative, bytes);
  }
  QByteArray ReadJournal(const QString& relative) {
    return ReadFile(QStringLiteral("journal/") + relative);
  }

  void Commit(const QString& message) {
    const Result<> result = WaitFor(service_->CommitAsync(message));
    ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  }

  Result<std::optional<QString>> Fetch(const Remote& remote) {
    return WaitFor(service_->FetchFromRemoteAsync(remote.Url, remote.User, remote.Token));
  }
  Result<> Push(const Remote& remote, bool force = false) {
    return WaitFor(service_->PushToRemoteAsync(remote.Url, remote.User, remote.Token, force));
  }

  // A journal whose history starts with one commit that is also on the remote.
  void StartFromRemote(const Remote& remote, const QByteArray& content) {
    CommitToRemote(remote.BarePath, {{QStringLiteral("main.journal"), content}},
                   QStringLiteral("Base"));
    InitJournal();
    const Result<std::optional<QString>> fetched = Fetch(remote);
    ASSERT_TRUE(fetched.IsOk()) << fetched.Error().Message.toStdString();
  }

  QString Status() {
    return Git(journal_, {QStringLiteral("status"), QStringLiteral("--porcelain")});
  }
  QString SyncUrl() {
    return Git(journal_, {QStringLiteral("config"), QStringLiteral("remote.sync.url")});
  }
  QStringList Parents(const QString& revision) {
    return Git(journal_, {QStringLiteral("log"), QStringLiteral("-1"),
                          QStringLiteral("--format=%P"), revision})
        .split(' ', Qt::SkipEmptyParts);
  }
  void ExpectValidRepository(const QString& folder) {
    const testing::GitRun run =
        testing::RunGitCommand(folder, {QStringLiteral("fsck"), QStringLiteral("--strict")});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  }

  QString journal_;
  std::shared_ptr<FixedSettings> settings_ = std::make_shared<FixedSettings>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<GitService> service_;
};

// The local HTTPS server (and its untrusted and plain-http twins), started once per test
// program when a test first needs it, serving the bare repositories of one shared folder.
class RemoteServerTest : public GitRemoteTest {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<QTemporaryDir>();
    QDir(folder_->path()).mkpath(QStringLiteral("repositories"));
    trusted_ = testing::MakeSelfSignedCertificate(folder_->path(), QStringLiteral("trusted"));
    untrusted_ = testing::MakeSelfSignedCertificate(folder_->path(), QStringLiteral("untrusted"));
    // libgit2 trusts only the first certificate from here on; the second stays unknown.
    NativeLibGit2Loader::EnsureLoaded();
    const QByteArray trusted = trusted_.CertificatePath.toUtf8();
    if (git_libgit2_opts(GIT_OPT_SET_SSL_CERT_LOCATIONS, trusted.constData(), nullptr) != 0) {
      ADD_FAILURE() << "libgit2 rejected the test certificate: " << git_error_last()->message;
    }
  }
  static void TearDownTestSuite() {
    https_.reset();
    untrusted_server_.reset();
    plain_.reset();
    folder_.reset();
  }

  // Starts the server on first use; a server that cannot start fails the test.
  static HttpsGitServer* Server(std::unique_ptr<HttpsGitServer>& slot,
                                std::optional<TlsCertificate> certificate, const QString& name) {
    if (!slot) {
      const QString work = folder_->filePath(name);
      QDir().mkpath(work);
      auto server = std::make_unique<HttpsGitServer>(HttpsGitServer::Options{
          folder_->filePath(QStringLiteral("repositories")), work, QStringLiteral("alice"),
          QStringLiteral("s3cret-token"), std::move(certificate)});
      QString error;
      if (!server->Start(&error)) {
        ADD_FAILURE() << "The " << name.toStdString()
                      << " git server did not start: " << error.toStdString();
        return nullptr;
      }
      slot = std::move(server);
    }
    return slot.get();
  }

  // A new bare repository served by `server`, with the credentials the server accepts.
  Remote ServedRemote(HttpsGitServer* server) {
    static int counter = 0;
    const QString name =
        QStringLiteral("r%1-%2.git").arg(QCoreApplication::applicationPid()).arg(++counter);
    const QString bare = folder_->filePath(QStringLiteral("repositories/") + name);
    Git(folder_->path(), {QStringLiteral("init"), QStringLiteral("--quiet"),
                          QStringLiteral("--bare"), QStringLiteral("--initial-branch=main"), bare});
    return Remote{bare, server ? server->Url(name) : QString(), QStringLiteral("alice"),
                  QStringLiteral("s3cret-token")};
  }

  HttpsGitServer* Https() { return Server(https_, trusted_, QStringLiteral("https")); }
  HttpsGitServer* Untrusted() {
    return Server(untrusted_server_, untrusted_, QStringLiteral("untrusted"));
  }
  HttpsGitServer* Plain() { return Server(plain_, std::nullopt, QStringLiteral("plain")); }

  static inline std::unique_ptr<QTemporaryDir> folder_;
  static inline TlsCertificate trusted_;
  static inline TlsCertificate untrusted_;
  static inline std::unique_ptr<HttpsGitServer> https_;
  static inline std::unique_ptr<HttpsGitServer> untrusted_server_;
  static inline std::unique_ptr<HttpsGitServer> plain_;
};

// The exchange that behaves alike over file:// and HTTPS.
class GitTransportTest : public RemoteServerTest,
                         public ::testing::WithParamInterface<const char*> {
 protected:
  Remote NewRemote() {
    if (QString::fromLatin1(GetParam()) == QStringLiteral("https")) return ServedRemote(Https());
    return FileRemote();
  }
};

INSTANTIATE_TEST_SUITE_P(Transports, GitTransportTest, ::testing::Values("file", "https"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(GitTransportTest, FirstFetchIntoAnUnbornBranchTakesTheRemoteBranch) {
  const Remote remote = NewRemote();
  const QString tip =
      CommitToRemote(remote.BarePath,
                     {{QStringLiteral("main.journal"), QByteArray("2024-01-01 Rent\n")},
                      {QStringLiteral("sub/extra.journal"), QByteArray("; extra\n")}},
                     QStringLiteral("From the other device"));
  InitJournal();

  const Result<std::optional<QString>> fetched = Fetch(remote);

  ASSERT_TRUE(fetched.IsOk()) << fetched.Error().Message.toStdString();
  EXPECT_EQ(fetched.Value(), std::nullopt);
  EXPECT_EQ(RevParse(journal_, QStringLiteral("refs/heads/main")), tip);
  EXPECT_EQ(ReadJournal(QStringLiteral("main.journal")), "2024-01-01 Rent\n");
  EXPECT_EQ(ReadJournal(QStringLiteral("sub/extra.journal")), "; extra\n");
  EXPECT_EQ(Status(), QString());
  EXPECT_EQ(SyncUrl(), remote.Url);
  ExpectValidRepository(journal_);
}

TEST_P(GitTransportTest, FetchNamesTheTrackingBranchOnlyWhenTheTipsDiffer) {
  const Remote remote = NewRemote();
  StartFromRemote(remote, "one\n");
  EXPECT_EQ(Fetch(remote).Value(), std::nullopt);

  const QString tip =
      CommitToRemote(remote.BarePath, {{QStringLiteral("main.journal"), QByteArray("two\n")}},
                     QStringLiteral("Second"));

  EXPECT_EQ(Fetch(remote).Value(), std::optional<QString>(QStringLiteral("sync/main")));
  EXPECT_EQ(RevParse(journal_, QStringLiteral("refs/remotes/sync/main")), tip);
  EXPECT_EQ(WaitFor(service_->GetBranchTipShaAsync(QStringLiteral("sync/main"))).Value(),
            std::optional<QString>(tip));
}

TEST_P(GitTransportTest, FetchFromAnEmptyRemoteAnswersNothing) {
  const Remote remote = NewRemote();
  InitJournal();
  WriteJournal(QStringLiteral("main.journal"), "local\n");
  Commit(QStringLiteral("Local"));

  const Result<std::optional<QString>> fetched = Fetch(remote);

  ASSERT_TRUE(fetched.IsOk()) << fetched.Error().Message.toStdString();
  EXPECT_EQ(fetched.Value(), std::nullopt);
}

TEST_P(GitTransportTest, NonFastForwardPushIsRefusedAndAForcedPushReplacesTheBranch) {
  const Remote remote = NewRemote();
  InitJournal();
  WriteJournal(QStringLiteral("main.journal"), "local 1\n");
  Commit(QStringLiteral("Local 1"));
  ASSERT_TRUE(Push(remote).IsOk());
  EXPECT_EQ(RevParse(remote.BarePath, QStringLiteral("main")),
            RevParse(journal_, QStringLiteral("HEAD")));

  // Another device moves the remote on while this one commits on its own.
  const QString theirs =
      CommitToRemote(remote.BarePath, {{QStringLiteral("other.journal"), QByteArray("x\n")}},
                     QStringLiteral("Other device"));
  WriteJournal(QStringLiteral("main.journal"), "local 2\n");
  Commit(QStringLiteral("Local 2"));

  const Result<> refused = Push(remote);
  ASSERT_FALSE(refused.IsOk());
  EXPECT_EQ(refused.Error().Code, ErrorCode::GitService::Push);
  EXPECT_EQ(refused.Error().Message, QString::fromLatin1(kNonFastForward));
  EXPECT_EQ(RevParse(remote.BarePath, QStringLiteral("main")), theirs);

  // Also once the remote's commits are known locally: the local branch does not contain them.
  ASSERT_TRUE(Fetch(remote).IsOk());
  const Result<> still_refused = Push(remote);
  ASSERT_FALSE(still_refused.IsOk());
  EXPECT_EQ(still_refused.Error().Message, QString::fromLatin1(kNonFastForward));

  ASSERT_TRUE(Push(remote, /*force=*/true).IsOk());
  EXPECT_EQ(RevParse(remote.BarePath, QStringLiteral("main")),
            RevParse(journal_, QStringLiteral("HEAD")));
  EXPECT_EQ(LogSubjects(remote.BarePath, QStringLiteral("main")),
            (QStringList{QStringLiteral("Local 2"), QStringLiteral("Local 1")}));
  ExpectValidRepository(remote.BarePath);
}

TEST_F(GitRemoteTest, PushOfABranchWithoutCommitsFails) {
  const Remote remote = FileRemote();
  InitJournal();

  const Result<> pushed = Push(remote);

  ASSERT_FALSE(pushed.IsOk());
  EXPECT_EQ(pushed.Error(),
            (Error{ErrorCode::GitService::Push, QStringLiteral("No commits to push")}));
}

TEST_F(GitRemoteTest, ASuccessfulPushRemovesTheRedoTagsAndAFailedOneKeepsThem) {
  const Remote remote = FileRemote();
  InitJournal();
  for (const char* text : {"one\n", "two\n", "three\n"}) {
    WriteJournal(QStringLiteral("main.journal"), text);
    Commit(QString::fromLatin1(text).trimmed());
  }
  ASSERT_TRUE(WaitFor(service_->UndoAsync(1)).IsOk());
  ASSERT_TRUE(service_->CanRedo());

  // A remote that is not there: refused, and the redo history stays.
  const Remote missing{Path(QStringLiteral("missing.git")),
                       FileUrl(Path(QStringLiteral("missing.git"))), std::nullopt, std::nullopt};
  ASSERT_FALSE(Push(missing).IsOk());
  EXPECT_TRUE(service_->CanRedo());

  ASSERT_TRUE(Push(remote).IsOk());
  EXPECT_FALSE(service_->CanRedo());
  EXPECT_EQ(Git(journal_, {QStringLiteral("tag"), QStringLiteral("--list")}), QString());
}

TEST_F(GitRemoteTest, TheStoredAddressFollowsTheLastOneGivenAndNeverHoldsCredentials) {
  const Remote first = FileRemote(QStringLiteral("first.git"));
  const Remote second = FileRemote(QStringLiteral("second.git"));
  InitJournal();
  WriteJournal(QStringLiteral("main.journal"), "x\n");
  Commit(QStringLiteral("X"));
  // As an older version left it: the token inside the address.
  Git(journal_, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("sync"),
                 QStringLiteral("https://alice:old-token@example.invalid/journal.git")});

  ASSERT_TRUE(Fetch(first).IsOk());
  EXPECT_EQ(SyncUrl(), first.Url);

  Remote with_credentials = second;
  with_credentials.Url = QStringLiteral("file://alice:pw-4f9e2c@") + second.BarePath;
  const Result<> pushed = Push(with_credentials);
  ASSERT_TRUE(pushed.IsOk()) << pushed.Error().Message.toStdString();
  EXPECT_EQ(SyncUrl(), second.Url);
  EXPECT_EQ(RevParse(second.BarePath, QStringLiteral("main")),
            RevParse(journal_, QStringLiteral("HEAD")));
  // Neither the password nor the older token, wherever the temporary folder happens to be.
  const std::string config = ReadFile(QStringLiteral("journal/.git/config")).toStdString();
  EXPECT_THAT(config, ::testing::Not(HasSubstr("pw-4f9e2c")));
  EXPECT_THAT(config, ::testing::Not(HasSubstr("old-token")));
}

TEST_F(RemoteServerTest, AWrongTokenFailsWithTheAuthenticationMessage) {
  Remote remote = ServedRemote(Https());
  CommitToRemote(remote.BarePath, {{QStringLiteral("main.journal"), QByteArray("a\n")}},
                 QStringLiteral("A"));
  InitJournal();
  remote.Token = QStringLiteral("wrong");

  const Result<std::optional<QString>> fetched = Fetch(remote);
  ASSERT_FALSE(fetched.IsOk());
  EXPECT_EQ(fetched.Error(),
            (Error{ErrorCode::GitService::Fetch, QString::fromLatin1(kAuthenticationFailed)}));

  WriteJournal(QStringLiteral("main.journal"), "b\n");
  Commit(QStringLiteral("B"));
  const Result<> pushed = Push(remote, /*force=*/true);
  ASSERT_FALSE(pushed.IsOk());
  EXPECT_EQ(pushed.Error(),
            (Error{ErrorCode::GitService::Push, QString::fromLatin1(kAuthenticationFailed)}));
  EXPECT_EQ(SyncUrl(), remote.Url);
}

TEST_F(RemoteServerTest, ARefusedTokenIsSentOnceAndNotReplayed) {
  Remote remote = ServedRemote(Https());
  InitJournal();
  remote.Token = QStringLiteral("wrong");
  const qsizetype before = Https()->ReadLog().count(QStringLiteral("password doesn't match"));

  ASSERT_FALSE(Fetch(remote).IsOk());
  WriteJournal(QStringLiteral("main.journal"), "b\n");
  Commit(QStringLiteral("B"));
  ASSERT_FALSE(Push(remote, /*force=*/false).IsOk());

  // One refused attempt per transfer: libgit2 alone would send the same token again and again.
  EXPECT_EQ(Https()->ReadLog().count(QStringLiteral("password doesn't match")) - before, 2);
}

TEST_F(RemoteServerTest, AServerWithAnUntrustedCertificateIsRefused) {
  const Remote remote = ServedRemote(Untrusted());
  CommitToRemote(remote.BarePath, {{QStringLiteral("main.journal"), QByteArray("a\n")}},
                 QStringLiteral("A"));
  InitJournal();

  const Result<std::optional<QString>> fetched = Fetch(remote);

  ASSERT_FALSE(fetched.IsOk());
  EXPECT_EQ(fetched.Error().Code, ErrorCode::GitService::Fetch);
  EXPECT_NE(fetched.Error().Message, QString::fromLatin1(kAuthenticationFailed));
  EXPECT_THAT(fetched.Error().Message.toLower().toStdString(), HasSubstr("certificate"));
  EXPECT_EQ(RevParse(journal_, QStringLiteral("refs/remotes/sync/main")), QString());
}

TEST_F(RemoteServerTest, ATokenTravelsOverPlainHttpOnlyToThisMachine) {
  Remote loopback = ServedRemote(Plain());
  const QString tip =
      CommitToRemote(loopback.BarePath, {{QStringLiteral("main.journal"), QByteArray("a\n")}},
                     QStringLiteral("A"));
  InitJournal();

  const Result<std::optional<QString>> fetched = Fetch(loopback);
  ASSERT_TRUE(fetched.IsOk()) << fetched.Error().Message.toStdString();
  EXPECT_EQ(RevParse(journal_, QStringLiteral("HEAD")), tip);

  const Remote far{QString(), QStringLiteral("http://git.example.invalid/journal.git"),
                   QStringLiteral("alice"), QStringLiteral("s3cret-token")};
  const QString refusal = QStringLiteral(
      "Refusing to send a token over unencrypted http to git.example.invalid. Use an https "
      "address.");
  EXPECT_EQ(Fetch(far).Error(), (Error{ErrorCode::GitService::Fetch, refusal}));
  EXPECT_EQ(Push(far).Error(), (Error{ErrorCode::GitService::Push, refusal}));
  EXPECT_EQ(SyncUrl(), loopback.Url);
}

// A history whose tip differs from the remote's in ways that conflict: the local side edits
// main.journal and deletes gone.journal, the remote edits both and adds its own both.journal.
class GitConflictTest : public GitRemoteTest {
 protected:
  void SetUp() override {
    GitRemoteTest::SetUp();
    remote_ = FileRemote();
    CommitToRemote(remote_.BarePath,
                   {{QStringLiteral("main.journal"), QByteArray("base\n")},
                    {QStringLiteral("gone.journal"), QByteArray("kept\n")}},
                   QStringLiteral("Base"));
    InitJournal();
    ASSERT_TRUE(Fetch(remote_).IsOk());
    CommitToRemote(remote_.BarePath,
                   {{QStringLiteral("main.journal"), QByteArray("theirs\n")},
                    {QStringLiteral("gone.journal"), QByteArray("changed there\n")},
                    {QStringLiteral("both.journal"), QByteArray("their new file\n")}},
                   QStringLiteral("Remote edit"));
    WriteJournal(QStringLiteral("main.journal"), "ours\n");
    WriteJournal(QStringLiteral("both.journal"), "our new file\n");
    QFile::remove(journal_ + QStringLiteral("/gone.journal"));
    Commit(QStringLiteral("Local edit"));
    local_tip_ = RevParse(journal_, QStringLiteral("HEAD"));
    ASSERT_EQ(Fetch(remote_).Value(), std::optional<QString>(QStringLiteral("sync/main")));
  }

  QStringList Merge() {
    const Result<QStringList> merged =
        WaitFor(service_->MergeBranchAsync(QStringLiteral("sync/main")));
    EXPECT_TRUE(merged.IsOk()) << merged.Error().Message.toStdString();
    return merged.IsOk() ? merged.Value() : QStringList();
  }

  Remote remote_;
  QString local_tip_;
};

TEST_F(GitConflictTest, AConflictingMergeListsThePathsAndKeepsTheThreeSides) {
  EXPECT_EQ(Merge(), (QStringList{QStringLiteral("both.journal"), QStringLiteral("gone.journal"),
                                  QStringLiteral("main.journal")}));

  EXPECT_EQ(WaitFor(service_->GetConflictContentAsync(QStringLiteral("main.journal"))).Value(),
            (ConflictFileContent{QStringLiteral("base\n"), QStringLiteral("ours\n"),
                                 QStringLiteral("theirs\n")}));
  EXPECT_EQ(WaitFor(service_->GetConflictContentAsync(QStringLiteral("both.journal"))).Value(),
            (ConflictFileContent{std::nullopt, QStringLiteral("our new file\n"),
                                 QStringLiteral("their new file\n")}));
  EXPECT_EQ(WaitFor(service_->GetConflictContentAsync(QStringLiteral("gone.journal"))).Value(),
            (ConflictFileContent{QStringLiteral("kept\n"), std::nullopt,
                                 QStringLiteral("changed there\n")}));
  EXPECT_THAT(ReadJournal(QStringLiteral("main.journal")).toStdString(), HasSubstr("<<<<<<<"));
  EXPECT_EQ(RevParse(journal_, QStringLiteral("HEAD")), local_tip_);
}

TEST_F(GitConflictTest, ResolvingEveryPathThenCommittingMakesTheMergeCommit) {
  Merge();
  // Committing now would record the conflict markers.
  EXPECT_FALSE(WaitFor(service_->CommitAsync(QStringLiteral("Too early"))).IsOk());
  EXPECT_EQ(RevParse(journal_, QStringLiteral("HEAD")), local_tip_);

  ASSERT_TRUE(WaitFor(service_->ResolveConflictWithContentAsync(QStringLiteral("main.journal"),
                                                                QStringLiteral("ours\ntheirs\n")))
                  .IsOk());
  ASSERT_TRUE(WaitFor(service_->ResolveConflictAsync(QStringLiteral("both.journal"), true)).IsOk());
  // The local side deleted it: taking ours deletes the file and stages the deletion.
  ASSERT_TRUE(
      WaitFor(service_->ResolveConflictAsync(QStringLiteral("gone.journal"), false)).IsOk());
  EXPECT_FALSE(Exists(QStringLiteral("journal/gone.journal")));
  EXPECT_EQ(ReadJournal(QStringLiteral("both.journal")), "their new file\n");

  Commit(QStringLiteral("Resolve conflicts"));

  EXPECT_EQ(Parents(QStringLiteral("HEAD")),
            (QStringList{local_tip_, RevParse(journal_, QStringLiteral("sync/main"))}));
  EXPECT_EQ(ShowFile(journal_, QStringLiteral("HEAD"), QStringLiteral("main.journal")),
            "ours\ntheirs\n");
  EXPECT_EQ(Git(journal_,
                {QStringLiteral("ls-tree"), QStringLiteral("--name-only"), QStringLiteral("HEAD")}),
            QStringLiteral("both.journal\nmain.journal"));
  EXPECT_EQ(Status(), QString());
  EXPECT_FALSE(Exists(QStringLiteral("journal/.git/MERGE_HEAD")));
  ExpectValidRepository(journal_);
  // The merged history goes back out without force.
  ASSERT_TRUE(Push(remote_).IsOk());
  EXPECT_EQ(RevParse(remote_.BarePath, QStringLiteral("main")),
            RevParse(journal_, QStringLiteral("HEAD")));
}

TEST_F(GitConflictTest, AbortReturnsToTheLocalTip) {
  Merge();
  WriteJournal(QStringLiteral("main.journal"), "half resolved\n");

  ASSERT_TRUE(WaitFor(service_->AbortMergeAsync()).IsOk());

  EXPECT_EQ(RevParse(journal_, QStringLiteral("HEAD")), local_tip_);
  EXPECT_EQ(ReadJournal(QStringLiteral("main.journal")), "ours\n");
  EXPECT_EQ(ReadJournal(QStringLiteral("both.journal")), "our new file\n");
  EXPECT_FALSE(Exists(QStringLiteral("journal/.git/MERGE_HEAD")));
  EXPECT_EQ(Status(), QString());
  // Nothing in progress any more: a second abort changes nothing.
  ASSERT_TRUE(WaitFor(service_->AbortMergeAsync()).IsOk());
  EXPECT_EQ(RevParse(journal_, QStringLiteral("HEAD")), local_tip_);
}

TEST_F(GitConflictTest, PathsWithoutAConflictAreRefused) {
  Merge();
  const QString expected = QStringLiteral("No conflict for 'other.journal'");
  EXPECT_EQ(WaitFor(service_->ResolveConflictAsync(QStringLiteral("other.journal"), true)).Error(),
            (Error{ErrorCode::GitService::Resolve, expected}));
  EXPECT_EQ(WaitFor(service_->GetConflictContentAsync(QStringLiteral("other.journal"))).Error(),
            (Error{ErrorCode::GitService::GetConflictContent, expected}));
  // A path that leads out of the journal folder is never written.
  EXPECT_FALSE(WaitFor(service_->ResolveConflictWithContentAsync(
                           QStringLiteral("../outside.journal"), QStringLiteral("x")))
                   .IsOk());
  EXPECT_FALSE(Exists(QStringLiteral("outside.journal")));
}

// Whole-file resolutions write the chosen side's bytes untouched: no decoding, no line break.
struct WholeFileCase {
  const char* name;
  QByteArray ours;
  QByteArray theirs;
  bool take_theirs;
};

void PrintTo(const WholeFileCase& c, std::ostream* os) { *os << c.name; }

class GitWholeFileResolutionTest : public GitRemoteTest,
                                   public ::testing::WithParamInterface<WholeFileCase> {};

TEST_P(GitWholeFileResolutionTest, TheChosenSideIsWrittenByteForByte) {
  const WholeFileCase& c = GetParam();
  const Remote remote = FileRemote();
  CommitToRemote(remote.BarePath, {{QStringLiteral("file.dat"), QByteArray("base")}},
                 QStringLiteral("Base"));
  InitJournal();
  ASSERT_TRUE(Fetch(remote).IsOk());
  CommitToRemote(remote.BarePath, {{QStringLiteral("file.dat"), c.theirs}},
                 QStringLiteral("Theirs"));
  WriteJournal(QStringLiteral("file.dat"), c.ours);
  Commit(QStringLiteral("Ours"));
  ASSERT_TRUE(Fetch(remote).IsOk());
  ASSERT_EQ(WaitFor(service_->MergeBranchAsync(QStringLiteral("sync/main"))).Value(),
            QStringList{QStringLiteral("file.dat")});

  ASSERT_TRUE(
      WaitFor(service_->ResolveConflictAsync(QStringLiteral("file.dat"), c.take_theirs)).IsOk());
  Commit(QStringLiteral("Resolved"));

  const QByteArray& chosen = c.take_theirs ? c.theirs : c.ours;
  EXPECT_EQ(ReadJournal(QStringLiteral("file.dat")), chosen);
  EXPECT_EQ(ShowFile(journal_, QStringLiteral("HEAD"), QStringLiteral("file.dat")), chosen);
  EXPECT_EQ(Status(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Sides, GitWholeFileResolutionTest,
    ::testing::Values(WholeFileCase{"BinaryTheirs", QByteArray("\x89PNG\r\n\x1a\n\0\0ours\xff", 16),
                                    QByteArray("\x89PNG\r\n\x1a\n\0\x01theirs\xfe\xff", 18), true},
                      WholeFileCase{"BinaryOurs", QByteArray("\0\x01\x02ours", 7),
                                    QByteArray("\0\x03theirs", 8), false},
                      WholeFileCase{"TextWithoutFinalLineBreak", QByteArray("ours line"),
                                    QByteArray("theirs\r\nline"), true},
                      WholeFileCase{"TextWithByteOrderMark", QByteArray("\xef\xbb\xbfours\n"),
                                    QByteArray("theirs\n"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GitRemoteTest, MergeFastForwardsWithoutAMergeCommit) {
  const Remote remote = FileRemote();
  StartFromRemote(remote, "one\n");
  const QString tip =
      CommitToRemote(remote.BarePath, {{QStringLiteral("main.journal"), QByteArray("two\n")}},
                     QStringLiteral("Second"));
  ASSERT_TRUE(Fetch(remote).IsOk());

  const Result<QStringList> merged =
      WaitFor(service_->MergeBranchAsync(QStringLiteral("sync/main")));

  ASSERT_TRUE(merged.IsOk()) << merged.Error().Message.toStdString();
  EXPECT_EQ(merged.Value(), QStringList());
  EXPECT_EQ(RevParse(journal_, QStringLiteral("HEAD")), tip);
  EXPECT_EQ(LogSubjects(journal_), (QStringList{QStringLiteral("Second"), QStringLiteral("Base")}));
  EXPECT_EQ(ReadJournal(QStringLiteral("main.journal")), "two\n");
  EXPECT_EQ(Status(), QString());
  // Already up to date: nothing more happens.
  EXPECT_EQ(WaitFor(service_->MergeBranchAsync(QStringLiteral("sync/main"))).Value(),
            QStringList());
  EXPECT_EQ(RevParse(journal_, QStringLiteral("HEAD")), tip);
}

TEST_F(GitRemoteTest, AMergeWithoutConflictsIsCommittedAtOnce) {
  settings_->settings.UserName = QStringLiteral("Robin");
  const Remote remote = FileRemote();
  StartFromRemote(remote, "one\n");
  CommitToRemote(remote.BarePath, {{QStringLiteral("theirs.journal"), QByteArray("t\n")}},
                 QStringLiteral("Theirs"));
  WriteJournal(QStringLiteral("ours.journal"), "o\n");
  Commit(QStringLiteral("Ours"));
  const QString local_tip = RevParse(journal_, QStringLiteral("HEAD"));
  ASSERT_TRUE(Fetch(remote).IsOk());

  const Result<QStringList> merged =
      WaitFor(service_->MergeBranchAsync(QStringLiteral("sync/main")));

  ASSERT_TRUE(merged.IsOk()) << merged.Error().Message.toStdString();
  EXPECT_EQ(merged.Value(), QStringList());
  EXPECT_EQ(Parents(QStringLiteral("HEAD")),
            (QStringList{local_tip, RevParse(journal_, QStringLiteral("sync/main"))}));
  EXPECT_THAT(LogSubjects(journal_).value(0).toStdString(), StartsWith("Merge"));
  EXPECT_EQ(Git(journal_,
                {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%an|%cn")}),
            QStringLiteral("Robin|Robin"));
  EXPECT_EQ(ReadJournal(QStringLiteral("theirs.journal")), "t\n");
  EXPECT_FALSE(Exists(QStringLiteral("journal/.git/MERGE_HEAD")));
  EXPECT_EQ(Status(), QString());
  ExpectValidRepository(journal_);
}

TEST_F(GitRemoteTest, MergeOfAnUnknownBranchFails) {
  InitJournal();
  WriteJournal(QStringLiteral("main.journal"), "x\n");
  Commit(QStringLiteral("X"));

  EXPECT_EQ(WaitFor(service_->MergeBranchAsync(QStringLiteral("sync/main"))).Error(),
            (Error{ErrorCode::GitService::Merge, QStringLiteral("Branch 'sync/main' not found")}));
}

TEST_F(GitRemoteTest, BranchTipsOfLocalAndTrackingBranches) {
  const Remote remote = FileRemote();
  StartFromRemote(remote, "one\n");
  const QString tip = RevParse(journal_, QStringLiteral("HEAD"));

  EXPECT_EQ(WaitFor(service_->GetBranchTipShaAsync(QStringLiteral("main"))).Value(),
            std::optional<QString>(tip));
  EXPECT_EQ(WaitFor(service_->GetBranchTipShaAsync(QStringLiteral("sync/main"))).Value(),
            std::optional<QString>(tip));
  EXPECT_EQ(WaitFor(service_->GetBranchTipShaAsync(QStringLiteral("nope"))).Value(), std::nullopt);
}

TEST_F(GitRemoteTest, WithoutARepositoryOperationsFailButAbortAndTipsAnswer) {
  const QString message = QStringLiteral("Repository not initialized");
  const Remote remote{QString(), QStringLiteral("file:///nowhere"), std::nullopt, std::nullopt};
  EXPECT_EQ(Fetch(remote).Error(), (Error{ErrorCode::GitService::Fetch, message}));
  EXPECT_EQ(Push(remote).Error(), (Error{ErrorCode::GitService::Push, message}));
  EXPECT_EQ(WaitFor(service_->MergeBranchAsync(QStringLiteral("sync/main"))).Error(),
            (Error{ErrorCode::GitService::Merge, message}));
  EXPECT_EQ(WaitFor(service_->ResolveConflictAsync(QStringLiteral("a"), true)).Error(),
            (Error{ErrorCode::GitService::Resolve, message}));
  EXPECT_EQ(WaitFor(service_->GetConflictContentAsync(QStringLiteral("a"))).Error(),
            (Error{ErrorCode::GitService::GetConflictContent, message}));
  EXPECT_EQ(
      WaitFor(service_->ResolveConflictWithContentAsync(QStringLiteral("a"), QStringLiteral("x")))
          .Error(),
      (Error{ErrorCode::GitService::ResolveConflictWithContent, message}));
  EXPECT_TRUE(WaitFor(service_->AbortMergeAsync()).IsOk());
  EXPECT_EQ(WaitFor(service_->GetBranchTipShaAsync(QStringLiteral("main"))).Value(), std::nullopt);
}

}  // namespace git_remote_test
}  // namespace quintavel
