// The remote card on its own: the field tables of every kind, secrets, unsaved-edit tracking, the
// run's outcomes and the conflict question, against a sync engine that answers as told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <memory>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/LocalBus.h"
#include "Common/TaskCompletionSource.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Sync/SyncRemoteItemViewModel.h"

namespace quintavel {
namespace sync_remote_item_view_model_test {

using testing::WaitFor;
using testing::WaitUntil;

// Answers every call with what the test put in; a sync may be held on `gate` and then honours
// its cancellation.
class ScriptedSyncService final : public ISyncService {
 public:
  // Returned by every connection test until it is changed. A default-built result means success,
  // which TrustHostKeyAsync puts back after a test has scripted a failure here.
  Result<> test_result = Result<>();
  // Holds either the counts of a finished run or an Error. It is read when the run ends, so a run
  // that is cancelled at the question or the gate does not reach it.
  Result<RemoteSyncResult> sync_result = RemoteSyncResult{};
  // The host key the engine reports, whichever config is asked about. It is independent of
  // `test_result`, so a test that wants a trust offer has to script both.
  std::optional<UntrustedHostKey> untrusted;
  std::vector<std::pair<SyncConfig, QString>> trusted;
  // Copies of the source share one state, so cancelling the copy inside SyncAsync also settles the
  // one kept here. A test that wants another full run after a cancel must reset this first.
  std::optional<TaskCompletionSource<>> gate;
  int tests = 0;
  int syncs = 0;
  std::shared_ptr<IConflictResolver> last_resolver;
  // When set, the run asks the resolver this question and keeps the answer.
  std::optional<std::vector<FileConflictAnalysis>> question;
  // Stays empty when the question ends by cancellation, because the exception leaves SyncAsync
  // before the assignment. That is how a test tells a cancelled question from an answered one.
  std::optional<std::vector<FileConflictResolution>> answer;

  QCoro::Task<Result<>> ConfigureRemotesAsync(std::vector<SyncConfig>, CancellationToken) override {
    co_return Result<>();
  }
  QCoro::Task<Result<>> TestConnectionAsync(SyncConfig, CancellationToken) override {
    ++tests;
    co_return test_result;
  }
  // The steps run in a fixed order: one progress report, then the question, then the gate, then
  // the scripted result. The report comes first so that a held run already has a status the test
  // can wait for.
  QCoro::Task<Result<RemoteSyncResult>> SyncAsync(SyncConfig, std::shared_ptr<IConflictResolver> r,
                                                  std::shared_ptr<IProgress<SyncProgress>> progress,
                                                  CancellationToken cancel) override {
    ++syncs;
    last_resolver = r;
    if (progress) {
      progress->Report(
          SyncProgress{QStringLiteral("Uploading"), QStringLiteral("main.journal"), 1, 3});
    }
    if (question) {
      // The copy lives in the coroutine frame, so the list stays valid and unchanged while the run
      // is suspended on the user's answer, even if the test replaces `question` meanwhile.
      const std::vector<FileConflictAnalysis> asked = *question;
      // The run's own token goes along with the question, so cancelling the sync can end the wait
      // for an answer. The resulting exception passes out of SyncAsync uncaught.
      answer = co_await r->ResolveDetailedAsync(asked, cancel);
    }
    if (gate) {
      // A local copy keeps the shared state alive through the suspension, also when the test
      // resets `gate` while the run is held.
      TaskCompletionSource<> held = *gate;
      // The registration has to stay in scope across the co_await below, otherwise a cancel might
      // no longer reach the held task. The lambda is mutable because it changes the state through
      // its captured copy.
      auto registration = cancel.Register([held]() mutable { held.TrySetCancelled(); });
      co_await held.Task();
    }
    co_return sync_result;
  }
  QCoro::Task<Result<>> CloneFromRemoteAsync(SyncConfig, QString,
                                             std::shared_ptr<IProgress<SyncProgress>>,
                                             CancellationToken) override {
    co_return Result<>();
  }
  std::optional<UntrustedHostKey> UntrustedHostKeyFor(const SyncConfig&) const override {
    return untrusted;
  }
  QCoro::Task<Result<>> TrustHostKeyAsync(SyncConfig config, QString fingerprint,
                                          CancellationToken) override {
    // The config and fingerprint are recorded before the state is changed, so a test can check
    // exactly what the card asked to trust. Clearing `untrusted` and restoring success makes the
    // connection test that follows pass.
    trusted.emplace_back(config, fingerprint);
    untrusted.reset();
    test_result = Result<>();
    co_return Result<>();
  }
};

// Gives each test a fresh fake engine, credential store and bus. Cards come from Card() and share
// these objects with the fixture, so a test can change an answer or look at a stored secret while
// its card is alive.
class SyncCardTest : public ::testing::Test {
 protected:
  SyncCardTest() {
    // Stands in for the application's reload handler, counting the commands a card sends over the
    // bus. It captures `this`, so the subscription must end before the fixture does.
    reload_ = bus_->Register<ReloadJournalCommand>([this](ReloadJournalCommand) -> QCoro::Task<> {
      ++reloads_;
      co_return;
    });
  }
  // The destructor body runs before any member is destroyed, so the handler is gone while the
  // counter and the bus it refers to still exist.
  ~SyncCardTest() override { reload_.Dispose(); }

  // Without a config the card opens as a new remote, with one as a saved remote. The id is passed
  // separately from the config's own Id, so a test that looks up secrets should keep the two
  // equal.
  std::unique_ptr<SyncRemoteItemViewModel> Card(std::optional<SyncConfig> config = std::nullopt,
                                                QString id = QStringLiteral("remote_abc123"),
                                                bool clone_mode = false) {
    // Filled by position, so the order must follow the fields of SyncCardServices. A test that
    // needs one of the null services has to supply it here.
    SyncCardServices services{sync_, secrets_, nullptr, nullptr, nullptr, nullptr, bus_};
    // The save callback counts each attempt and reports `save_writes_` as its outcome; the other
    // two callbacks do nothing. It captures the fixture, so a card must not outlive the test that
    // made it.
    SyncCardCallbacks callbacks{[this](SyncRemoteItemViewModel*) -> QCoro::Task<bool> {
                                  ++saves_;
                                  co_return save_writes_;
                                },
                                [](SyncRemoteItemViewModel*) -> QCoro::Task<> { co_return; },
                                [](SyncRemoteItemViewModel*) -> QCoro::Task<> { co_return; }};
    return std::make_unique<SyncRemoteItemViewModel>(
        std::move(config), std::move(id), std::move(services), std::move(callbacks), clone_mode);
  }

  std::shared_ptr<ScriptedSyncService> sync_ = std::make_shared<ScriptedSyncService>();
  std::shared_ptr<testing::MemoryCredentialStore> secrets_ =
      std::make_shared<testing::MemoryCredentialStore>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  Subscriber reload_;
  int reloads_ = 0;
  int saves_ = 0;
  // Set to false to make the save callback report that nothing was written, as the failed-save
  // test does.
  bool save_writes_ = true;
};

// ---- The editor's tables ------------------------------------------------------------------

struct KindRows {
  // Passed unchanged to SetSelectedRemoteType, so the spelling and the blank in "Generic Git"
  // matter. With blanks removed it also becomes the name of the test case.
  const char* kind;
  // The rows below fill these by position, so a flag inserted in the middle shifts the meaning of
  // those after it. For GitLab, true, true, false means server and repo shown and path hidden.
  bool server, repo, path, bucket, region, keys, user, port, token, hint, dropbox;
  const char* server_label;
  const char* server_watermark;
  const char* token_label;
  const char* path_label;
  const char* path_watermark;
};

class SyncCardKindTest : public SyncCardTest, public ::testing::WithParamInterface<KindRows> {};

TEST_P(SyncCardKindTest, EachKindShowsItsRowsLabelsAndWatermarks) {
  const KindRows& rows = GetParam();
  auto card = Card();
  card->SetSelectedRemoteType(QString::fromLatin1(rows.kind));

  EXPECT_TRUE(card->HasRemoteType());
  EXPECT_EQ(card->ShowServerUrl(), rows.server);
  EXPECT_EQ(card->ShowRepoName(), rows.repo);
  // The sign-in option has no column of its own because it goes with the repo row: shown for
  // GitHub, GitLab and Gitea, hidden for the other five kinds.
  EXPECT_EQ(card->ShowOAuthOption(), rows.repo);
  EXPECT_EQ(card->ShowRemotePath(), rows.path);
  EXPECT_EQ(card->ShowBucketName(), rows.bucket);
  EXPECT_EQ(card->ShowAwsRegion(), rows.region);
  EXPECT_EQ(card->ShowAccessKeys(), rows.keys);
  EXPECT_EQ(card->ShowUsername(), rows.user);
  EXPECT_EQ(card->ShowSftpPort(), rows.port);
  EXPECT_EQ(card->ShowToken(), rows.token);
  EXPECT_EQ(card->ShowTokenHint(), rows.hint);
  EXPECT_EQ(card->ShowDropboxOAuth(), rows.dropbox);
  // Expected hidden for every kind in the table, so it is a constant here and not a column.
  EXPECT_FALSE(card->ShowCorsProxy());
  EXPECT_EQ(card->ServerUrlLabel(), QLatin1String(rows.server_label));
  EXPECT_EQ(card->ServerUrlWatermark(), QLatin1String(rows.server_watermark));
  EXPECT_EQ(card->TokenLabel(), QLatin1String(rows.token_label));
  EXPECT_EQ(card->RemotePathLabel(), QLatin1String(rows.path_label));
  EXPECT_EQ(card->RemotePathWatermark(), QLatin1String(rows.path_watermark));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SyncCardKindTest,
    ::testing::Values(
        KindRows{"GitHub", false, true, false, false, false, false, false, false, true, true, false,
                 "Server URL:", "https://...", "PAT:", "Path:", "/quintavel"},
        KindRows{"GitLab", true, true, false, false, false, false, false, false, true, true, false,
                 "Server URL:", "https://gitlab.com", "PAT:", "Path:", "/quintavel"},
        KindRows{"Gitea", true, true, false, false, false, false, false, false, true, true, false,
                 "Server URL:", "https://codeberg.org", "PAT:", "Path:", "/quintavel"},
        KindRows{"Generic Git", true, false, false, false, false, false, false, false, true, false,
                 false, "Remote URL:", "https://git.example.com/user/journal.git",
                 "PAT:", "Path:", "/quintavel"},
        KindRows{"S3", true, false, true, true, true, true, false, false, false, false, false,
                 "Endpoint:", "https://s3.amazonaws.com", "PAT:", "Prefix:", "journals/myjournal"},
        KindRows{"WebDAV", true, false, true, false, false, false, true, false, true, false, false,
                 "Server URL:", "https://...", "Password:", "Path:", "/quintavel"},
        KindRows{"SFTP", true, false, true, false, false, false, true, true, true, false, false,
                 "Host:", "ssh.example.com", "Password:", "Path:", "/quintavel"},
        KindRows{"Dropbox", false, false, true, false, false, false, false, false, false, false,
                 true, "Server URL:", "https://...", "PAT:", "Path:", "/Apps/Quintavel"}),
    [](const ::testing::TestParamInfo<KindRows>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "Generic
      // Git" has to become "GenericGit".
      return QString::fromLatin1(info.param.kind).remove(u' ').toStdString();
    });

TEST_F(SyncCardTest, ANewCardOpensAsAnEmptyEditorAndChoosingAKindAnnouncesTheRows) {
  auto card = Card();
  EXPECT_TRUE(card->IsEditing());
  EXPECT_FALSE(card->IsConfigured());
  EXPECT_EQ(card->SummaryText(), QStringLiteral("New Remote"));
  // As long as no kind is chosen there is no config type to build, so the result is empty and not
  // a default config.
  EXPECT_FALSE(card->BuildConfigFromFields().has_value());
  // Attached after construction, so that only announcements caused by choosing the kind are
  // collected.
  QSignalSpy announced(card.get(), &ViewModelBase::PropertyChanged);

  card->SetSelectedRemoteType(QStringLiteral("S3"));

  QStringList names;
  for (const QList<QVariant>& args : announced) names << args.at(0).toString();
  // Checks for a subset: order, repeats and further names do not matter. The view binds to these
  // derived properties, so one that goes unannounced would leave a stale row or label on screen.
  for (const char* name : {"ShowServerUrl", "ShowAccessKeys", "ServerUrlLabel", "TokenHint",
                           "ShowOAuthSignIn", "SummaryText"}) {
    EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
  }
  // Choosing the kind already counts as an unsaved edit, hence the trailing star, while the
  // missing bucket gives "not configured".
  EXPECT_EQ(card->SummaryText(), QStringLiteral("S3 - not configured *"));
}

TEST_F(SyncCardTest, SummariesNameTheSubjectOfEachKind) {
  auto card = Card(GitHubSyncConfig{.Id = "remote_abc123", .Repo = {"owner/books"}});
  EXPECT_EQ(card->SummaryText(), QStringLiteral("GitHub - owner/books"));
  // The title says "Git" although the kind is selected as "Generic Git", and its subject is the
  // whole remote URL because this kind has no repo name.
  auto git = Card(GenericGitSyncConfig{.Id = "g", .RemoteUrl = {"https://h/x.git"}});
  EXPECT_EQ(git->SummaryText(), QStringLiteral("Git - https://h/x.git"));
  auto dropbox = Card(DropboxSyncConfig{.Id = "d", .Path = {""}});
  EXPECT_EQ(dropbox->SummaryText(), QStringLiteral("Dropbox - /Apps/Quintavel"));
}

TEST_F(SyncCardTest, EmptyPathsAreStoredAsTheKindsPlaceholder) {
  auto card = Card();
  card->SetSelectedRemoteType(QStringLiteral("WebDAV"));
  // No path was entered, so the value in the built config is the text that the editor shows as the
  // WebDAV watermark.
  EXPECT_EQ(card->BuildConfigFromFields()->As<WebDavSyncConfig>()->Path.Value,
            QStringLiteral("/quintavel"));
  card->SetSelectedRemoteType(QStringLiteral("S3"));
  // A path of blanks counts as empty. Without trimming, three spaces would be stored as the S3
  // prefix.
  card->SetRemotePath(QStringLiteral("   "));
  EXPECT_EQ(card->BuildConfigFromFields()->As<S3SyncConfig>()->Prefix.Value,
            QStringLiteral("journals/myjournal"));
  // Switching the kind on the same card must bring that kind's own placeholder and not carry over
  // the one used before.
  card->SetSelectedRemoteType(QStringLiteral("Dropbox"));
  EXPECT_EQ(card->BuildConfigFromFields()->As<DropboxSyncConfig>()->Path.Value,
            QStringLiteral("/Apps/Quintavel"));
}

TEST_F(SyncCardTest, ACardWithoutIdGetsOneFromItsKindAndKeepsIt) {
  auto card = Card(std::nullopt, QString());
  card->SetSelectedRemoteType(QStringLiteral("GitLab"));
  const QString id = card->BuildConfigFromFields()->Id();
  // The generated id is the lower-case kind, an underscore and six hex digits, for example
  // gitlab_0a1b2c.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^gitlab_[0-9a-f]{6}$")).match(id).hasMatch())
      << id.toStdString();
  // Building a second time must not draw a new id. Secrets are stored under keys made from the id,
  // so a changed one would lose them.
  EXPECT_EQ(card->BuildConfigFromFields()->Id(), id);
  EXPECT_EQ(card->RemoteId(), id);
}

// ---- Secrets ------------------------------------------------------------------------------

TEST_F(SyncCardTest, SecretsAreWrittenOnlyFromNonBlankFieldsAndNeverReadBack) {
  const QString id = QStringLiteral("remote_abc123");
  // Seeded before the card is built, so a card that copied stored secrets into its fields would be
  // caught by the two checks after construction.
  secrets_->secrets.insert(SyncCredentialKeys::WebDavPassword(id), QStringLiteral("stored"));
  secrets_->secrets.insert(SyncCredentialKeys::WebDavUsername(id), QStringLiteral("me"));
  auto card = Card(WebDavSyncConfig{.Id = id, .Server = {"https://dav"}, .Path = {"/j"}});
  EXPECT_EQ(card->Token(), QString());
  EXPECT_EQ(card->Username(), QString());

  // Blanks in the token field mean "leave the stored one alone". Since stored secrets are not
  // shown, an untouched field must not wipe them on save; the username, which is not typed at all,
  // covers the same rule.
  card->SetToken(QStringLiteral("   "));
  WaitFor(card->SaveConfigAsync());
  EXPECT_EQ(secrets_->secrets.value(SyncCredentialKeys::WebDavPassword(id)),
            QStringLiteral("stored"));
  EXPECT_EQ(secrets_->secrets.value(SyncCredentialKeys::WebDavUsername(id)), QStringLiteral("me"));

  card->SetToken(QStringLiteral("new secret"));
  WaitFor(card->SaveConfigAsync());
  EXPECT_EQ(secrets_->secrets.value(SyncCredentialKeys::WebDavPassword(id)),
            QStringLiteral("new secret"));
}

TEST_F(SyncCardTest, WithSignInOnTheTokenOfAForgeIsNeitherShownNorStored) {
  auto card = Card();
  card->SetSelectedRemoteType(QStringLiteral("GitHub"));
  // The token is typed before sign-in is switched on, so the card holds a value in a field that is
  // now hidden. Saving must skip it.
  card->SetToken(QStringLiteral("pat-value"));
  card->SetUseOAuth(true);
  EXPECT_FALSE(card->ShowToken());
  EXPECT_FALSE(card->ShowTokenHint());
  WaitFor(card->SaveConfigAsync());
  EXPECT_FALSE(secrets_->secrets.contains(SyncCredentialKeys::Pat(card->RemoteId())));
}

TEST_F(SyncCardTest, AStoredSignInShowsTheCardSignedInAndClean) {
  const QString id = QStringLiteral("gitlab_0a0b0c");
  secrets_->secrets.insert(SyncCredentialKeys::OAuthAccessToken(id), QStringLiteral("at"));
  auto card = Card(GitLabSyncConfig{.Id = id, .Server = {""}, .Repo = {"g/books"}}, id);
  // The card looks up the stored sign-in asynchronously, so the state may arrive after the
  // constructor returns and has to be waited for.
  ASSERT_TRUE(WaitUntil([&] { return card->IsOAuthConnected(); }));
  EXPECT_TRUE(card->UseOAuth());
  // Switching UseOAuth on from the store is loading, not editing. If it counted as an edit, the
  // title would carry a star as soon as the card opened.
  EXPECT_FALSE(card->IsDirty());
  EXPECT_EQ(card->SummaryText(), QStringLiteral("GitLab - g/books"));
}

// ---- Unsaved edits ------------------------------------------------------------------------

TEST_F(SyncCardTest, AnEditAfterTheTestOfANewCardAsksForANewTest) {
  auto card = Card();
  card->SetSelectedRemoteType(QStringLiteral("S3"));
  card->SetServerUrl(QStringLiteral("https://s3"));
  card->SetBucketName(QStringLiteral("books"));
  // A new card is dirty before and after the test, so IsDirty does not change on the next edit.
  // The tested flag must therefore be dropped by the edit itself and not by a change from clean to
  // dirty.
  ASSERT_TRUE(card->IsDirty());
  WaitFor(card->TestConnectionAsync());
  ASSERT_TRUE(card->IsConnectionTested());

  card->SetBucketName(QStringLiteral("other"));
  EXPECT_TRUE(card->IsDirty());
  EXPECT_FALSE(card->IsConnectionTested());
}

TEST_F(SyncCardTest, TypingMarksTheTitleAndTypingTheOldValueBackClearsIt) {
  auto card = Card(S3SyncConfig{.Id = "remote_abc123",
                                .Endpoint = {"https://s3"},
                                .Bucket = {"books"},
                                .Region = {"eu"},
                                .Prefix = {"p"}});
  WaitFor(card->TestConnectionAsync());
  ASSERT_TRUE(card->IsConnectionTested());
  EXPECT_EQ(card->SummaryText(), QStringLiteral("S3 - books"));

  card->SetBucketName(QStringLiteral("booksX"));
  EXPECT_TRUE(card->IsDirty());
  EXPECT_EQ(card->SummaryText(), QStringLiteral("S3 - booksX *"));
  EXPECT_FALSE(card->IsConnectionTested());

  // Dirty is a comparison with the saved values and not a "was touched" flag: "books" to "booksX"
  // sets it, and back to "books" clears it along with the star.
  card->SetBucketName(QStringLiteral("books"));
  EXPECT_FALSE(card->IsDirty());
  EXPECT_EQ(card->SummaryText(), QStringLiteral("S3 - books"));

  // Fields outside the title count too; a card of the clone screen never does.
  card->SetAwsRegion(QStringLiteral("us"));
  EXPECT_TRUE(card->IsDirty());
  auto clone_card = Card(GitHubSyncConfig{.Id = "x", .Repo = {"a/b"}}, QStringLiteral("x"), true);
  clone_card->SetRepoName(QStringLiteral("c/d"));
  EXPECT_FALSE(clone_card->IsDirty());
}

TEST_F(SyncCardTest, ASuccessfulSaveClosesTheEditorCleanAndAFailedOneLeavesItAsItWas) {
  auto card = Card();
  card->SetSelectedRemoteType(QStringLiteral("Generic Git"));
  card->SetServerUrl(QStringLiteral("https://h/x.git"));
  // The callback now reports failure. The card must then keep the editor open with its edits, so
  // that the user can try again.
  save_writes_ = false;
  WaitFor(card->SaveConfigAsync());
  EXPECT_TRUE(card->IsEditing());
  EXPECT_TRUE(card->IsDirty());
  EXPECT_FALSE(card->IsConfigured());

  save_writes_ = true;
  // The same fields are saved again without retyping, which works only if the failed attempt left
  // them in place.
  WaitFor(card->SaveConfigAsync());
  EXPECT_FALSE(card->IsEditing());
  EXPECT_FALSE(card->IsDirty());
  EXPECT_TRUE(card->IsConfigured());
  EXPECT_TRUE(card->ShowSyncNowAction());
  EXPECT_EQ(card->SuccessMessage(), QStringLiteral("Configuration saved"));
  // Both attempts reached the callback, so the first one failed there and was not turned away
  // earlier by the card.
  EXPECT_EQ(saves_, 2);
}

// ---- Running ------------------------------------------------------------------------------

TEST_F(SyncCardTest, TheSyncOutcomesReadAsTheUserSeesThem) {
  auto card = Card(GenericGitSyncConfig{.Id = "remote_abc123", .RemoteUrl = {"file:///x"}});

  sync_->sync_result = RemoteSyncResult{.FilesUploaded = 2};
  WaitFor(card->SyncNowAsync());
  EXPECT_EQ(card->SuccessMessage(), QStringLiteral("Sync complete: 2 uploaded, 0 downloaded"));
  EXPECT_FALSE(card->LastSyncTime().isEmpty());
  // The time is kept in the credential store under a key for this remote, as the same text the
  // card shows.
  EXPECT_EQ(secrets_->secrets.value(SyncCredentialKeys::LastSyncTime(card->RemoteId())),
            card->LastSyncTime());
  // Checked right after the first run, so it pins one reload for a run that moved files and says
  // nothing about the runs below.
  EXPECT_EQ(reloads_, 1);

  // With both counts at zero the message drops the numbers instead of reading "0 uploaded, 0
  // downloaded".
  sync_->sync_result = RemoteSyncResult{};
  WaitFor(card->SyncNowAsync());
  EXPECT_EQ(card->SuccessMessage(), QStringLiteral("Sync complete"));

  // A blank error message would leave the user with nothing to read, so the card falls back to the
  // error code.
  sync_->sync_result = Error{ErrorCode::Sync::NoBranch, QStringLiteral(" ")};
  WaitFor(card->SyncNowAsync());
  EXPECT_EQ(card->ErrorMessage(), QStringLiteral("Sync failed (Sync.NoBranch)"));
  // The message of the earlier successful run must be gone, or the card would show success and
  // failure together.
  EXPECT_EQ(card->SuccessMessage(), QString());
  EXPECT_FALSE(card->IsSyncing());
  EXPECT_EQ(card->Status(), QString());
}

TEST_F(SyncCardTest, CancelWhileSyncingEndsTheRunWithoutAMessageAndTheCardWorksAgain) {
  auto card = Card(GenericGitSyncConfig{.Id = "remote_abc123", .RemoteUrl = {"file:///x"}});
  sync_->gate = TaskCompletionSource<>();
  // Starts the run without waiting for it. Waiting here would not return, because the run is held
  // at the gate until the cancel below.
  card->SyncNowCommand()->Execute();
  // The text is put together from the fake's report: stage "Uploading", file "main.journal", item
  // 1 of 3. Seeing it proves that the run has reached the engine.
  ASSERT_TRUE(
      WaitUntil([&] { return card->Status() == QStringLiteral("Uploading: main.journal (1/3)"); }));
  EXPECT_TRUE(card->IsSyncing());
  // A second press during the run does nothing.
  WaitFor(card->SyncNowAsync());
  EXPECT_EQ(sync_->syncs, 1);

  card->CancelSyncCommand()->Execute();
  // The cancel travels from the card's token to the registration in SyncAsync, which cancels the
  // gate; the co_await there throws and the card ends the run.
  ASSERT_TRUE(WaitUntil([&] { return !card->IsSyncing(); }));
  EXPECT_EQ(card->ErrorMessage(), QString());
  EXPECT_EQ(card->Status(), QString());

  // The source is already cancelled, so a run that met it again would end at once instead of
  // completing.
  sync_->gate.reset();
  WaitFor(card->SyncNowAsync());
  EXPECT_EQ(sync_->syncs, 2);
  EXPECT_EQ(card->SuccessMessage(), QStringLiteral("Sync complete"));
}

TEST_F(SyncCardTest, AnUnknownSftpHostKeyIsOfferedWithItsFingerprintAndTrustTestsAgain) {
  auto card = Card(SftpSyncConfig{.Id = "remote_abc123",
                                  .Host = {"127.0.0.1"},
                                  .Port = {2222},
                                  .Path = {"/j"},
                                  .Username = {"me"}});
  // The offer depends on this error code, while the fingerprint shown comes from the key the
  // engine reports.
  sync_->test_result = Error{UntrustedHostKey::UnknownKeyCode(),
                             QStringLiteral("The host key of 127.0.0.1:2222 is not trusted yet")};
  sync_->untrusted =
      UntrustedHostKey{QStringLiteral("127.0.0.1"), 2222, QStringLiteral("SHA256:abc")};

  WaitFor(card->TestConnectionAsync());
  EXPECT_TRUE(card->ShowTrustHostKey());
  EXPECT_EQ(card->UntrustedHostKeyFingerprint(), QStringLiteral("SHA256:abc"));

  WaitFor(card->TrustHostKeyAsync());
  ASSERT_EQ(sync_->trusted.size(), 1u);
  EXPECT_EQ(sync_->trusted[0].second, QStringLiteral("SHA256:abc"));
  // One test pressed by the user and one started by the card after trusting. The second succeeds
  // because the fake's TrustHostKeyAsync restores a successful result.
  EXPECT_EQ(sync_->tests, 2);
  EXPECT_FALSE(card->ShowTrustHostKey());
  EXPECT_EQ(card->SuccessMessage(), QStringLiteral("Connection successful"));
}

TEST_F(SyncCardTest, AChangedSftpHostKeyIsNeverOfferedForTrust) {
  auto card = Card(SftpSyncConfig{.Id = "remote_abc123", .Host = {"h"}, .Port = {22}});
  sync_->test_result = Error{UntrustedHostKey::ChangedKeyCode(), QStringLiteral("has changed")};
  // The engine reports a key here just as for an unknown host, so the error code is the only thing
  // that separates the two cases. A changed key may mean another machine is answering.
  sync_->untrusted = UntrustedHostKey{QStringLiteral("h"), 22, QStringLiteral("SHA256:new")};

  WaitFor(card->TestConnectionAsync());

  EXPECT_EQ(card->ErrorMessage(), QStringLiteral("has changed"));
  EXPECT_FALSE(card->ShowTrustHostKey());
  // Hiding the button is not enough: a direct call must also do nothing, so the new fingerprint
  // does not reach the engine.
  WaitFor(card->TrustHostKeyAsync());
  EXPECT_TRUE(sync_->trusted.empty());
}

// ---- Conflicts ----------------------------------------------------------------------------

FileConflictAnalysis Analysis(const char* path, std::vector<int> indexes) {
  auto hunks = std::make_shared<std::vector<ConflictHunk>>();
  for (int index : indexes) {
    ConflictHunk hunk;
    // The index is the hunk's own number and may have gaps, so it need not match the position in
    // the list. The texts repeat it: index 4 gives "ours 4" and "theirs 4".
    hunk.Index = index;
    hunk.OursText = QStringLiteral("ours %1").arg(index);
    hunk.TheirsText = QStringLiteral("theirs %1").arg(index);
    hunks->push_back(hunk);
  }
  FileConflictAnalysis analysis;
  analysis.RelativePath = QLatin1String(path);
  analysis.IsJournal = true;
  analysis.Hunks = hunks;
  return analysis;
}

TEST_F(SyncCardTest, FilesReadTheirConflictCountAndAnUntouchedAnswerKeepsLocal) {
  auto card = Card();
  std::vector<FileConflictAnalysis> analyses{
      Analysis("a.journal", {4}), Analysis("b.journal", {0, 2, 5}), Analysis("c.journal", {})};
  // A QCoro task starts running when it is created, so the question is already open on the next
  // line. The task is kept and awaited only after the answer has been submitted.
  QCoro::Task<std::vector<FileConflictResolution>> question =
      card->ResolveDetailedAsync(analyses, CancellationToken());

  ASSERT_TRUE(card->HasDetailedConflicts());
  ASSERT_EQ(card->DetailedConflicts().rowCount(), 3);
  // The label counts hunks and ignores their indexes: {4} reads "1 conflict" and {0, 2, 5} reads
  // "3 conflicts". Zero takes the plural.
  EXPECT_EQ(card->DetailedConflicts().At(0)->HunkCountLabel(), QStringLiteral("1 conflict"));
  EXPECT_EQ(card->DetailedConflicts().At(1)->HunkCountLabel(), QStringLiteral("3 conflicts"));
  EXPECT_EQ(card->DetailedConflicts().At(2)->HunkCountLabel(), QStringLiteral("0 conflicts"));
  EXPECT_TRUE(card->DetailedConflicts().At(1)->IsExpanded());

  card->SubmitDetailedConflictResolutions();
  // The task is handed over by move since it cannot be copied, and `question` must not be used
  // afterwards.
  const std::vector<FileConflictResolution> answer = WaitFor(std::move(question));

  EXPECT_FALSE(card->HasDetailedConflicts());
  ASSERT_EQ(answer.size(), 3u);
  EXPECT_EQ(answer[1].RelativePath, QStringLiteral("b.journal"));
  // There is one choice per hunk in list order, so indexes 0, 2 and 5 give three entries and not
  // six.
  EXPECT_THAT(
      *answer[1].HunkChoices,
      ::testing::ElementsAre(HunkChoice::KeepLocal, HunkChoice::KeepLocal, HunkChoice::KeepLocal));
  // A file without hunks still gets its entry in the answer, with an empty list of choices and not
  // a null one.
  EXPECT_TRUE(answer[2].HunkChoices->empty());
}

TEST_F(SyncCardTest, CancelArmsFirstAndThenEndsTheQuestionAsCancelled) {
  auto card = Card();
  // Pressing apply or cancel with no question open only arms and disarms.
  card->SubmitDetailedConflictResolutions();
  card->CancelConflictResolution();
  EXPECT_TRUE(card->IsConflictCancelArmed());
  // The second press disarms even with nothing to cancel, so the question opened next starts
  // unarmed and again needs two presses.
  card->CancelConflictResolution();
  EXPECT_FALSE(card->IsConflictCancelArmed());

  std::vector<FileConflictAnalysis> analyses{Analysis("a.journal", {0})};
  QCoro::Task<std::vector<FileConflictResolution>> question =
      card->ResolveDetailedAsync(analyses, CancellationToken());
  // The first press must leave the question open, since cancelling throws away the choices made so
  // far.
  card->CancelConflictResolution();
  EXPECT_TRUE(card->IsConflictCancelArmed());
  EXPECT_TRUE(card->HasDetailedConflicts());
  card->CancelConflictResolution();
  EXPECT_FALSE(card->HasDetailedConflicts());
  // The cancel reaches whoever awaits the answer as an exception, so a sync run cannot mistake it
  // for a list of choices.
  EXPECT_THROW(WaitFor(std::move(question)), OperationCancelled);
}

TEST_F(SyncCardTest, CancellingTheSyncDuringTheQuestionHidesItAndEndsQuietly) {
  auto card = Card(GenericGitSyncConfig{.Id = "remote_abc123", .RemoteUrl = {"file:///x"}});
  sync_->question = std::vector<FileConflictAnalysis>{Analysis("a.journal", {0})};
  card->SyncNowCommand()->Execute();
  ASSERT_TRUE(WaitUntil([&] { return card->HasDetailedConflicts(); }));
  // The run is still going, but its progress gives way to the question while the user has to
  // decide.
  EXPECT_FALSE(card->ShowSyncProgress());

  card->CancelSyncCommand()->Execute();

  ASSERT_TRUE(WaitUntil([&] { return !card->IsSyncing(); }));
  EXPECT_FALSE(card->HasDetailedConflicts());
  EXPECT_EQ(card->ErrorMessage(), QString());
  // The fake assigns the answer only after the await returns, so an empty value shows that the
  // question was cancelled and not answered with defaults.
  EXPECT_FALSE(sync_->answer.has_value());
  // The next question is answered as usual.
  card->SyncNowCommand()->Execute();
  // `question` is still set in the fake, so the second run asks again. It checks that the earlier
  // cancel left nothing behind that would end the new question.
  ASSERT_TRUE(WaitUntil([&] { return card->HasDetailedConflicts(); }));
  card->SubmitDetailedConflictResolutions();
  ASSERT_TRUE(WaitUntil([&] { return !card->IsSyncing(); }));
  ASSERT_TRUE(sync_->answer.has_value());
  EXPECT_EQ(card->SuccessMessage(), QStringLiteral("Sync complete"));
}

TEST_F(SyncCardTest, ASecondQuestionReplacesTheFirstAndTheRemoteChoiceIsAnswered) {
  auto card = Card();
  std::vector<FileConflictAnalysis> first{Analysis("a.journal", {0}), Analysis("b.journal", {0})};
  card->SubmitDetailedConflictResolutions();
  QCoro::Task<std::vector<FileConflictResolution>> one =
      card->ResolveDetailedAsync(first, CancellationToken());
  card->SubmitDetailedConflictResolutions();
  WaitFor(std::move(one));

  std::vector<FileConflictAnalysis> second{Analysis("c.journal", {1, 3})};
  QCoro::Task<std::vector<FileConflictResolution>> two =
      card->ResolveDetailedAsync(second, CancellationToken());
  // The first question had two files and this one has one, so a count of 1 shows that the list was
  // replaced; appending would give 3.
  ASSERT_EQ(card->DetailedConflicts().rowCount(), 1);
  // Position 1 is the hunk with index 3. Only this one is switched to the remote side, and the
  // hunk at position 0 keeps its local default.
  card->DetailedConflicts().At(0)->Hunks().At(1)->SetUseLocal(false);
  card->SubmitDetailedConflictResolutions();
  const std::vector<FileConflictResolution> answer = WaitFor(std::move(two));
  ASSERT_EQ(answer.size(), 1u);
  // The choices keep the order of the hunks: index 1 stays local and index 3 becomes remote.
  EXPECT_THAT(*answer[0].HunkChoices,
              ::testing::ElementsAre(HunkChoice::KeepLocal, HunkChoice::KeepRemote));
}

}  // namespace sync_remote_item_view_model_test
}  // namespace quintavel
