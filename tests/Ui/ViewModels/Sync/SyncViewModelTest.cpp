// The sync screen over real git: devices with their own journal folder, git service, secrets and
// sync engine, syncing through a bare repository on this machine; hledger checks what they write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Domain/Entities/Record.h"
#include "Infrastructure/Git/GitTransferStream.h"
#include "Ui/ViewModels/Sync/SyncScreenFixture.h"

namespace quintavel {
namespace sync_view_model_test {

using ::testing::HasSubstr;
using testing::RunGit;
using testing::SyncDevice;
using testing::WaitFor;
using testing::WaitUntil;

// `$3.00` occurs exactly once, so replacing it edits one record and leaves the other alone. The
// second posting of each record has no amount; hledger infers it, which keeps an edited record
// balanced.
const QByteArray kJournal =
    "2024-01-01 Bakery\n    Expenses:Food    $3.00\n    Assets:Checking\n\n"
    "2024-01-02 Books\n    Expenses:Books    $20.00\n    Assets:Checking\n";

// Gives each test a temporary folder with an empty bare repository in it. The devices live in
// sibling folders below the same root and meet only through that repository. Tests own their
// devices as locals, so these are gone before `temp_` deletes the files.
class SyncScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    bare_ = Path(QStringLiteral("remote.git"));
    int code = -1;
    // The branch name is fixed because git's default depends on its settings and version, while
    // the tests push to `main` and read from it by name.
    RunGit(temp_.path(),
           {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
            QStringLiteral("--initial-branch=main"), bare_},
           &code);
    ASSERT_EQ(code, 0);
  }

  QString Path(const QString& relative) const { return temp_.path() + u'/' + relative; }

  std::unique_ptr<SyncDevice> Device(const QString& name) {
    // The application's settings folder lies beside the journal folder, not in it, so it never
    // shows up in the repository. Device `a` gets `a` and `a-app`.
    return std::make_unique<SyncDevice>(Path(name), Path(name + QStringLiteral("-app")));
  }

  // A device that published its journal to the bare repository through its own card.
  std::unique_ptr<SyncDevice> Publisher() {
    // Follows the order a user would: write the journal, make the folder a repository, add a card,
    // save it, then sync. The caller gets a device whose single card is configured and whose
    // content is already in the bare repository.
    auto device = Device(QStringLiteral("a"));
    device->Write(QStringLiteral("main.journal"), kJournal);
    device->Open();
    device->screen->AddRemote();
    SyncRemoteItemViewModel* card = device->screen->Remotes().At(0);
    card->SetSelectedRemoteType(QStringLiteral("Generic Git"));
    card->SetServerUrl(QStringLiteral("file://") + bare_);
    card->SetToken(QStringLiteral("token"));
    WaitFor(card->SaveConfigAsync());
    // `EXPECT` rather than `ASSERT`, as the latter can only be used in functions returning void. A
    // failure is reported but the device is still returned.
    EXPECT_EQ(card->ErrorMessage(), QString());
    WaitFor(card->SyncNowAsync());
    EXPECT_EQ(card->ErrorMessage(), QString());
    return device;
  }

  // Lets hledger itself judge a written file, independently of the application's own parser. A
  // missing hledger fails the test instead of skipping it.
  static void HledgerCheck(const QString& file) {
    const QString hledger = QStandardPaths::findExecutable(QStringLiteral("hledger"));
    ASSERT_FALSE(hledger.isEmpty()) << "hledger is not installed (scripts/bootstrap installs it)";
    QProcess check;
    check.start(hledger, {QStringLiteral("-f"), file, QStringLiteral("check")});
    ASSERT_TRUE(check.waitForFinished(-1));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
  }

  QTemporaryDir temp_;
  QString bare_;
};

// ---- Loading, saving, deleting ------------------------------------------------------------

TEST_F(SyncScreenTest, StoredRemotesBecomeCardsInOrderAndAnIdLessOneGetsAnIdWithoutAWrite) {
  auto device = Device(QStringLiteral("a"));
  device->Write(QStringLiteral("main.journal"), kJournal);
  // The S3 entry is stored without an id on purpose; the other two have one.
  std::vector<SyncConfig> stored{
      GitHubSyncConfig{.Id = "github_111111", .Repo = {"owner/books"}},
      S3SyncConfig{
          .Endpoint = {"https://s3"}, .Bucket = {"books"}, .Region = {"eu"}, .Prefix = {"p"}},
      WebDavSyncConfig{.Id = "webdav_222222", .Server = {"https://dav"}, .Path = {"/j"}}};
  ASSERT_TRUE(WaitFor(device->config_repo->SaveRemotesAsync(stored)).IsOk());
  // The bytes as stored, to prove below that loading alone does not rewrite the file, even though
  // one card is given an id.
  const QByteArray before = device->Read(QStringLiteral("quintavel.json"));

  WaitFor(device->screen->LoadAsync());

  ObjectList<SyncRemoteItemViewModel>& cards = device->screen->Remotes();
  ASSERT_EQ(cards.rowCount(), 3);
  EXPECT_EQ(cards.At(0)->SummaryText(), QStringLiteral("GitHub - owner/books"));
  EXPECT_EQ(cards.At(1)->SummaryText(), QStringLiteral("S3 - books"));
  EXPECT_EQ(cards.At(2)->RemoteId(), QStringLiteral("webdav_222222"));
  // The made-up id is the kind's prefix and six lowercase hex digits, such as `s3_0a1b2c`. Only
  // its form can be checked.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^s3_[0-9a-f]{6}$"))
                  .match(cards.At(1)->RemoteId())
                  .hasMatch());
  EXPECT_FALSE(cards.At(0)->IsEditing());
  EXPECT_TRUE(cards.At(0)->IsConfigured());
  EXPECT_EQ(device->Read(QStringLiteral("quintavel.json")), before);
  EXPECT_EQ(device->screen->ErrorMessage(), QString());
}

TEST_F(SyncScreenTest, AFailedReadKeepsTheCardsAndShowsTheError) {
  auto device = Device(QStringLiteral("a"));
  std::vector<SyncConfig> stored{GitHubSyncConfig{.Id = "github_111111", .Repo = {"o/b"}}};
  ASSERT_TRUE(WaitFor(device->config_repo->SaveRemotesAsync(stored)).IsOk());
  WaitFor(device->screen->LoadAsync());
  ASSERT_EQ(device->screen->Remotes().rowCount(), 1);

  // Breaks the stored file after a good load, so the next load fails while a card is on the
  // screen.
  device->Write(QStringLiteral("quintavel.json"), "{ not json");
  WaitFor(device->screen->LoadAsync());

  // The one card from the first load must survive; clearing the list before reading would leave 0
  // here.
  EXPECT_EQ(device->screen->Remotes().rowCount(), 1);
  EXPECT_FALSE(device->screen->ErrorMessage().isEmpty());
}

TEST_F(SyncScreenTest, SavingOneCardWritesEveryCardWithAKindAndCommitsIt) {
  auto device = Device(QStringLiteral("a"));
  device->Write(QStringLiteral("main.journal"), kJournal);
  device->Open();
  SyncViewModel& screen = *device->screen;
  // Three cards for three cases: the first is configured and saved, the second is configured but
  // not saved itself, and the third never gets a kind.
  screen.AddRemote();
  screen.AddRemote();
  screen.AddRemote();
  SyncRemoteItemViewModel* first = screen.Remotes().At(0);
  SyncRemoteItemViewModel* second = screen.Remotes().At(1);
  // Both cards are new and unsaved, so their ids are generated; equal ids would mix up the secrets
  // stored under them.
  EXPECT_NE(first->RemoteId(), second->RemoteId());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^remote_[0-9a-f]{6}$"))
                  .match(first->RemoteId())
                  .hasMatch());
  first->SetSelectedRemoteType(QStringLiteral("Generic Git"));
  first->SetServerUrl(QStringLiteral("https://example.com/books.git"));
  second->SetSelectedRemoteType(QStringLiteral("S3"));
  // Only the bucket is typed here, and this card's own save is never called. Its text still has to
  // reach the file when the first card is saved.
  second->SetBucketName(QStringLiteral("unsaved-bucket"));

  WaitFor(first->SaveConfigAsync());

  EXPECT_EQ(first->SuccessMessage(), QStringLiteral("Configuration saved"));
  const QString stored = QString::fromUtf8(device->Read(QStringLiteral("quintavel.json")));
  EXPECT_THAT(stored.toStdString(), HasSubstr("https://example.com/books.git"));
  EXPECT_THAT(stored.toStdString(), HasSubstr("unsaved-bucket"));
  // `log -1 --format=%s` prints just the subject of the newest commit, which shows that the save
  // was committed and not merely written.
  EXPECT_EQ(RunGit(device->folder,
                   {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
            QStringLiteral("Update sync settings"));
  // The card whose kind was never chosen is not stored and is gone after a reload.
  WaitFor(screen.LoadAsync());
  // Three cards were added and two had a kind, so two come back.
  EXPECT_EQ(screen.Remotes().rowCount(), 2);
}

TEST_F(SyncScreenTest, DeleteTakesTwoStepsAndTakesTheRemotesSecretsAlong) {
  auto device = Device(QStringLiteral("a"));
  device->Write(QStringLiteral("main.journal"), kJournal);
  device->Open();
  const QString id = QStringLiteral("webdav_222222");
  std::vector<SyncConfig> stored{
      WebDavSyncConfig{.Id = id, .Server = {"https://dav"}, .Path = {"/j"}}};
  ASSERT_TRUE(WaitFor(device->config_repo->SaveRemotesAsync(stored)).IsOk());
  // The secrets are put straight into the in-memory store, under the same keys the card derives
  // from its id.
  device->secrets->secrets.insert(SyncCredentialKeys::WebDavPassword(id), QStringLiteral("pw"));
  device->secrets->secrets.insert(SyncCredentialKeys::LastSyncTime(id), QStringLiteral("2024"));
  // Belongs to none of this remote's keys, so it must outlive the deletion.
  device->secrets->secrets.insert(QStringLiteral("sync_other_pat"), QStringLiteral("keep"));
  WaitFor(device->screen->LoadAsync());
  SyncRemoteItemViewModel* card = device->screen->Remotes().At(0);

  // The first call only marks the card: it is still listed, and nothing has been removed. The
  // second call on the same card carries the deletion out.
  WaitFor(card->DeleteAsync());
  EXPECT_TRUE(card->IsPendingDelete());
  EXPECT_EQ(device->screen->Remotes().rowCount(), 1);

  WaitFor(card->DeleteAsync());

  EXPECT_EQ(device->screen->Remotes().rowCount(), 0);
  // Reads the stored list again, since an empty screen alone would not prove that the file
  // changed.
  Result<std::vector<SyncConfig>> left = WaitFor(device->config_repo->LoadRemotesAsync());
  ASSERT_TRUE(left.IsOk());
  EXPECT_TRUE(left.Value().empty());
  // Goes through the card's own list of keys. A missing key reads as an empty string, so a removed
  // secret and a blanked one both pass.
  for (const QString& key : SyncRemoteItemViewModel::SecretKeysOf(id)) {
    EXPECT_TRUE(device->secrets->secrets.value(key).isEmpty()) << key.toStdString();
  }
  EXPECT_EQ(device->secrets->secrets.value(QStringLiteral("sync_other_pat")),
            QStringLiteral("keep"));
}

// ---- Sync and conflicts against a real bare repository ------------------------------------

TEST_F(SyncScreenTest, SyncNowAgainstALocalBareRepositoryCompletesAndNotesTheTime) {
  // The save and the sync have already happened in `Publisher`; what follows looks at the state
  // they left.
  auto device = Publisher();
  SyncRemoteItemViewModel* card = device->screen->Remotes().At(0);

  EXPECT_EQ(card->SuccessMessage(), QStringLiteral("Sync complete"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                  .match(card->LastSyncTime())
                  .hasMatch());
  // Exactly one reload for one save and one sync: the sync asks for it once, and saving the
  // settings does not.
  EXPECT_EQ(device->reloads, 1);
  // `main:main.journal` reads the file from the bare repository's branch, which has no working
  // folder. `RunGit` trimmed the final newline, so it is added back before comparing.
  EXPECT_EQ(RunGit(bare_, {QStringLiteral("show"), QStringLiteral("main:main.journal")}) + u'\n',
            QString::fromUtf8(kJournal));
}

// Runs a conflict through both devices. The amount starts at $3.00; device a publishes $4.00 and
// device b edits the same line to $5.00. Device b then chooses the remote side, so both must end
// with $4.00, in identical files that hledger accepts.
TEST_F(SyncScreenTest, TwoClonesEditOneRecordAndTheRemoteSideIsMergedOnBoth) {
  auto a = Publisher();
  SyncRemoteItemViewModel* a_card = a->screen->Remotes().At(0);

  // The second device clones through its screen into an empty folder.
  auto b = Device(QStringLiteral("b-home"));
  QString opened_location;
  // Stands in for opening the cloned journal. The repository holds a single journal file, so there
  // is nothing to choose and `entry` stays unset.
  b->screen->SetOnJournalCloned(
      [&](JournalLocation location, std::optional<QString> entry) -> QCoro::Task<Result<Unit>> {
        opened_location = location.As<JournalLocation::LocalPath>()->Path;
        EXPECT_FALSE(entry.has_value());
        co_return Unit{};
      });
  // Clone mode is set before the card is added, and a successful clone switches it off again,
  // which is checked below.
  b->screen->SetIsCloneMode(true);
  WaitFor(b->screen->LoadAsync());
  b->screen->AddRemote();
  SyncRemoteItemViewModel* clone_card = b->screen->Remotes().At(0);
  clone_card->SetSelectedRemoteType(QStringLiteral("Generic Git"));
  clone_card->SetServerUrl(QStringLiteral("file://") + bare_);
  clone_card->SetToken(QStringLiteral("token"));
  const QString b_folder = Path(QStringLiteral("b"));
  // The folder exists but is empty, so the clone lands in the folder itself and `opened_location`
  // equals it.
  QDir().mkpath(b_folder);
  b->dialogs->next = b_folder;
  WaitFor(clone_card->CloneAsync());
  ASSERT_EQ(clone_card->ErrorMessage(), QString());
  EXPECT_EQ(opened_location, b_folder);
  EXPECT_FALSE(b->screen->IsCloneMode());

  // The cloned folder becomes device b's journal.
  auto b_device = std::make_unique<SyncDevice>(b_folder, Path(QStringLiteral("b-app")));
  // One machine, one secret store: the token the clone stored.
  b_device->secrets->secrets = b->secrets->secrets;
  b_device->Open();
  WaitFor(b_device->screen->LoadAsync());
  // Nobody configured this device by hand: the card comes from the settings that device a
  // committed along with its journal.
  ASSERT_EQ(b_device->screen->Remotes().rowCount(), 1);
  SyncRemoteItemViewModel* b_card = b_device->screen->Remotes().At(0);

  // Edits a copy, so `kJournal` keeps $3.00 for device b's edit below.
  QByteArray a_text = kJournal;
  a->Write(QStringLiteral("main.journal"), a_text.replace("$3.00", "$4.00"));
  WaitFor(a_card->SyncNowAsync());
  ASSERT_EQ(a_card->ErrorMessage(), QString());
  QByteArray b_text = kJournal;
  // Device b has not synced since cloning and changes the very line that device a has just
  // published, so git cannot merge the two by itself.
  b_device->Write(QStringLiteral("main.journal"), b_text.replace("$3.00", "$5.00"));

  // Started without waiting for its end: the sync pauses until the conflicts are answered, and the
  // answer comes from the lines below. Waiting for the whole sync here would never finish.
  b_card->SyncNowCommand()->Execute();
  // Also stops when the sync ends without a conflict, so such a failure shows at the next
  // assertions instead of after the full minute.
  ASSERT_TRUE(WaitUntil([&] { return b_card->HasDetailedConflicts() || !b_card->IsSyncing(); },
                        std::chrono::seconds(60)));
  ASSERT_EQ(b_card->ErrorMessage(), QString());
  ASSERT_TRUE(b_card->HasDetailedConflicts()) << b_card->SuccessMessage().toStdString();
  // While the user decides, the sync counts as running but its progress display is hidden.
  EXPECT_TRUE(b_card->IsSyncing());
  EXPECT_FALSE(b_card->ShowSyncProgress());
  ASSERT_EQ(b_card->DetailedConflicts().rowCount(), 1);
  DetailedConflictFileViewModel* file = b_card->DetailedConflicts().At(0);
  EXPECT_EQ(file->RelativePath(), QStringLiteral("main.journal"));
  EXPECT_EQ(file->HunkCountLabel(), QStringLiteral("1 conflict"));
  // False picks the remote side of the hunk, which is the $4.00 of device a.
  file->Hunks().At(0)->SetUseLocal(false);
  b_card->SubmitDetailedConflictResolutionsCommand()->Execute();
  ASSERT_TRUE(WaitUntil([&] { return !b_card->IsSyncing(); }, std::chrono::seconds(60)));
  ASSERT_EQ(b_card->ErrorMessage(), QString());
  EXPECT_EQ(b_card->SuccessMessage(), QStringLiteral("Sync complete"));

  // Device b pushed the merge, so device a needs one more sync to receive it.
  WaitFor(a_card->SyncNowAsync());
  ASSERT_EQ(a_card->ErrorMessage(), QString());

  EXPECT_EQ(a->Read(QStringLiteral("main.journal")),
            b_device->Read(QStringLiteral("main.journal")));
  EXPECT_THAT(b_device->Read(QStringLiteral("main.journal")).toStdString(), HasSubstr("$4.00"));
  // The newest commit on `main` is the merge itself, so nothing was committed after it.
  EXPECT_EQ(RunGit(b_folder, {QStringLiteral("log"), QStringLiteral("-1"),
                              QStringLiteral("--format=%s"), QStringLiteral("main")}),
            QStringLiteral("Merge remote changes"));
  // Git keeps this file while a merge is unfinished; its absence shows that the merge was
  // concluded.
  EXPECT_FALSE(QFile::exists(b_folder + QStringLiteral("/.git/MERGE_HEAD")));
  HledgerCheck(a->folder + QStringLiteral("/main.journal"));
  HledgerCheck(b_folder + QStringLiteral("/main.journal"));
}

// ---- Cloning ------------------------------------------------------------------------------

TEST_F(SyncScreenTest, ACloneWithThreeJournalFilesAsksWhichAndACancelStaysInCloneMode) {
  auto a = Device(QStringLiteral("a"));
  a->Write(QStringLiteral("2023.journal"), "2023-01-01 A\n    Expenses:A    $1\n    Assets:B\n");
  a->Write(QStringLiteral("2024.journal"), "2024-01-01 A\n    Expenses:A    $1\n    Assets:B\n");
  // In a subfolder, so it is only found if the search goes below the top of the clone.
  a->Write(QStringLiteral("old/prices.journal"), "P 2024-01-01 EUR $1.10\n");
  a->Open();
  ASSERT_TRUE(WaitFor(a->git->CommitAsync(QStringLiteral("Three journals"))).IsOk());
  int pushed = -1;
  // Pushed with plain git, so device a needs no card and its repository carries only what was
  // committed above.
  RunGit(a->folder,
         {QStringLiteral("push"), QStringLiteral("--quiet"), bare_, QStringLiteral("main")},
         &pushed);
  ASSERT_EQ(pushed, 0);

  auto b = Device(QStringLiteral("b-home"));
  // Empty at first, which makes the picker below act as if the user had cancelled.
  std::optional<QString> answer;
  QStringList offered;
  Subscriber picker =
      b->bus->Register<PickFileCommand>([&](PickFileCommand command) -> QCoro::Task<> {
        EXPECT_EQ(command.Title, QStringLiteral("Choose a journal"));
        offered = *command.Extensions;
        if (answer) {
          command.Result.TrySetResult(std::optional<FilePath>(FilePath{*answer}));
        } else {
          command.Result.TrySetResult(std::optional<FilePath>());
        }
        co_return;
      });
  int opened = 0;
  std::optional<QString> opened_entry;
  b->screen->SetOnJournalCloned(
      [&](JournalLocation, std::optional<QString> entry) -> QCoro::Task<Result<Unit>> {
        ++opened;
        opened_entry = entry;
        co_return Unit{};
      });
  b->screen->SetIsCloneMode(true);
  b->screen->AddRemote();
  SyncRemoteItemViewModel* card = b->screen->Remotes().At(0);
  card->SetSelectedRemoteType(QStringLiteral("Generic Git"));
  card->SetServerUrl(QStringLiteral("file://") + bare_);
  card->SetToken(QStringLiteral("token"));

  // First round: the clone asks which journal to open and gets no answer. That is not an error,
  // but nothing is opened and the screen stays ready for another try.
  b->dialogs->next = Path(QStringLiteral("first"));
  WaitFor(card->CloneAsync());
  EXPECT_EQ(card->ErrorMessage(), QString());
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(b->screen->IsCloneMode());
  // Set only inside the handler, so this also proves that the question was asked.
  EXPECT_EQ(offered, JournalFileTypes::Extensions());

  answer = Path(QStringLiteral("second/2024.journal"));
  // A different folder, so the second round does not depend on what the cancelled one left behind.
  b->dialogs->next = Path(QStringLiteral("second"));
  WaitFor(card->CloneAsync());
  EXPECT_EQ(card->ErrorMessage(), QString());
  EXPECT_EQ(opened, 1);
  // The file chosen in the picker has to reach the callback as the journal to open.
  EXPECT_EQ(opened_entry, answer);
  EXPECT_FALSE(b->screen->IsCloneMode());
  // The handler refers to locals of this test, so it is removed before they go out of scope.
  picker.Dispose();
}

TEST_F(SyncScreenTest, ACloneNeverLandsOnFilesAlreadyThere) {
  auto a = Publisher();
  auto b = Device(QStringLiteral("b-home"));
  int opened = 0;
  QString opened_path;
  b->screen->SetOnJournalCloned(
      [&](JournalLocation location, std::optional<QString>) -> QCoro::Task<Result<Unit>> {
        ++opened;
        opened_path = location.As<JournalLocation::LocalPath>()->Path;
        co_return Unit{};
      });
  b->screen->SetIsCloneMode(true);
  b->screen->AddRemote();
  SyncRemoteItemViewModel* card = b->screen->Remotes().At(0);
  card->SetSelectedRemoteType(QStringLiteral("Generic Git"));
  card->SetServerUrl(QStringLiteral("file://") + bare_);
  card->SetToken(QStringLiteral("token"));
  // The picked folder holds other files: the clone goes into a new subfolder named after the
  // repository ("remote.git" from the address's path, its "/" made "-").
  const QString picked = Path(QStringLiteral("documents"));
  QDir().mkpath(picked);
  QFile other(picked + QStringLiteral("/letter.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("mine");
  // Closed before cloning, so the text is on disk and not in a buffer when the folder is examined.
  other.close();
  b->dialogs->next = picked;

  WaitFor(card->CloneAsync());

  ASSERT_EQ(card->ErrorMessage(), QString());
  // Uses the same function that names the folder, so this checks the place of the clone; the
  // naming rule has its own test below.
  const QString sub =
      picked + u'/' + SyncViewModel::GetCloneFolderName(card->BuildConfigFromFields().value());
  EXPECT_EQ(opened_path, sub);
  EXPECT_TRUE(QFile::exists(sub + QStringLiteral("/main.journal")));
  QFile kept(picked + QStringLiteral("/letter.txt"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("mine"));
  // Two entries: the letter and the new subfolder. More would mean that cloned files were spread
  // into the picked folder.
  EXPECT_EQ(QDir(picked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);

  // Again into the same folder: the subfolder is not empty now either, so nothing is cloned.
  b->screen->SetIsCloneMode(true);
  WaitFor(card->CloneAsync());
  EXPECT_THAT(card->ErrorMessage().toStdString(), HasSubstr("not empty"));
  // Still 1 from the first clone: the refused one must not call the callback.
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(QDir(picked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

TEST(CloneFolderNameTest, NamesFollowTheKindsRule) {
  // A repository name keeps its owner, with the slash turned into a dash, as a folder name cannot
  // contain one.
  EXPECT_EQ(SyncViewModel::GetCloneFolderName(GitHubSyncConfig{.Repo = {"owner/books"}}),
            QStringLiteral("owner-books"));
  EXPECT_EQ(SyncViewModel::GetCloneFolderName(
                GenericGitSyncConfig{.RemoteUrl = {"https://h.example/team/books.git"}}),
            QStringLiteral("team-books.git"));
  // A root path leaves no name at all, so the fixed fallback `journal` is used.
  EXPECT_EQ(SyncViewModel::GetCloneFolderName(DropboxSyncConfig{.Path = {"/"}}),
            QStringLiteral("journal"));
  // Of a server path only the last part counts, and a slash at the end does not make it empty.
  EXPECT_EQ(SyncViewModel::GetCloneFolderName(SftpSyncConfig{.Path = {"/srv/ledger/"}}),
            QStringLiteral("ledger"));
  EXPECT_EQ(SyncViewModel::GetCloneFolderName(S3SyncConfig{.Bucket = {"books"}}),
            QStringLiteral("books"));
  // Never a name that leaves the picked folder.
  EXPECT_EQ(SyncViewModel::GetCloneFolderName(GitHubSyncConfig{.Repo = {".."}}),
            QStringLiteral("journal"));
}

// ---- A stalled server ---------------------------------------------------------------------

// Accepts connections and never answers.
class StalledServer {
 public:
  StalledServer() {
    // Port 0 lets the system pick a free port, which `Address` then reads back, so parallel runs
    // do not collide.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) held_.push_back(socket);
    });
  }
  QString Address() const {
    return QStringLiteral("http://127.0.0.1:%1/books.git").arg(server_.serverPort());
  }

 private:
  QTcpServer server_;
  // Accepted sockets are held so that their connections stay open and silent. `server_` is their
  // parent and deletes them, so these pointers own nothing.
  std::vector<QTcpSocket*> held_;
};

// Changes the process-wide stall time-out for one scope. The destructor puts the old value back
// even when a failed assertion leaves the test early, so later tests are not affected.
class StallTimeout {
 public:
  explicit StallTimeout(std::chrono::milliseconds stall) : saved_(git::TransferStallTimeout()) {
    git::SetTransferStallTimeout(stall);
  }
  ~StallTimeout() { git::SetTransferStallTimeout(saved_); }

 private:
  std::chrono::milliseconds saved_;
};

TEST_F(SyncScreenTest, ASyncWithAStalledServerCanBeCancelledAndTheCardWorksAgain) {
  StalledServer server;
  auto device = Device(QStringLiteral("a"));
  device->Write(QStringLiteral("main.journal"), kJournal);
  device->Open();
  device->screen->AddRemote();
  SyncRemoteItemViewModel* card = device->screen->Remotes().At(0);
  card->SetSelectedRemoteType(QStringLiteral("Generic Git"));
  card->SetServerUrl(server.Address());
  // Stored directly under the card's id, since this test never saves the card itself.
  device->secrets->secrets.insert(SyncCredentialKeys::Pat(card->RemoteId()),
                                  QStringLiteral("token"));

  card->SyncNowCommand()->Execute();
  // Waits until the sync is under way; a cancel sent earlier could miss it and prove nothing.
  ASSERT_TRUE(WaitUntil([&] { return card->Status() == QStringLiteral("Preparing"); },
                        std::chrono::seconds(30)));
  card->CancelSyncCommand()->Execute();
  ASSERT_TRUE(WaitUntil([&] { return !card->IsSyncing(); }, std::chrono::seconds(30)));
  // A cancel the user asked for is not reported as an error.
  EXPECT_EQ(card->ErrorMessage(), QString());

  // The card is usable again: the same remote now ends with the stall time-out.
  const StallTimeout short_stall(std::chrono::milliseconds(500));
  // The time-out is shortened only now. Had it been in force from the start, the first sync could
  // have ended by itself within half a second, before the cancel.
  WaitFor(card->SyncNowAsync());
  EXPECT_THAT(card->ErrorMessage().toStdString(), HasSubstr("did not answer"));
  EXPECT_FALSE(card->IsSyncing());
}

}  // namespace sync_view_model_test
}  // namespace quintavel
