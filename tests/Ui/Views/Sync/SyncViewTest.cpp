// The sync view offscreen, driven with real key and mouse input over a screen whose cards run
// against a local bare repository: the rows of each kind, test before save, the compact layout,
// the port box, masked secrets, the sign-in areas, the banners and the conflict panel.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Domain/Entities/Record.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/Sync/SignInTestDoubles.h"
#include "Ui/ViewModels/Sync/SyncScreenFixture.h"

namespace quintavel::testing {
namespace sync_view_test {

// Both the content written to the device and the text expected in the bare repository after a
// sync, so a change here moves the two together.
const QByteArray kJournal = "2024-01-01 Bakery\n    Expenses:Food    $3.00\n    Assets:Checking\n";

// The usual course of a test is to prepare secrets or doubles, call Show, then alternate input
// with Layout before reading items. Checks compare what the view draws with what the card's model
// holds.
class SyncViewTest : public QmlViewTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    bare_ = temp_.path() + QStringLiteral("/remote.git");
    int code = -1;
    // The initial branch is named explicitly so that it does not depend on the machine's git
    // settings; a test later reads the file from main.
    RunGit(temp_.path(),
           {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
            QStringLiteral("--initial-branch=main"), bare_},
           &code);
    ASSERT_EQ(code, 0);
    device_ =
        std::make_unique<SyncDevice>(temp_.path() + QStringLiteral("/a"),
                                     temp_.path() + QStringLiteral("/app"), forge_, platform_);
    // The journal is written before the device opens, so there is a file to open.
    device_->Write(QStringLiteral("main.journal"), kJournal);
    device_->Open();
  }
  void TearDown() override {
    // The view is torn down before the device because the device owns the screen model that the
    // view was loaded with.
    QmlViewTest::TearDown();
    device_.reset();
  }

  // Stores `remotes`, loads the screen and shows the view.
  void Show(std::vector<SyncConfig> remotes = {}) {
    // With no remotes nothing is stored, and the screen comes up without cards from this call;
    // such tests add theirs through AddRemote or its button.
    if (!remotes.empty()) {
      ASSERT_TRUE(WaitFor(device_->config_repo->SaveRemotesAsync(remotes)).IsOk());
    }
    // Loading follows saving, otherwise the new remotes would not be among the cards.
    WaitFor(device_->screen->LoadAsync());
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("SyncView"), device_->screen.get()));
    ASSERT_NE(view_, nullptr);
    Layout();
  }
  // Grabbing the window renders a frame, which runs the pending polish and layout; the image is
  // dropped. Call it after a change and before reading geometry or visibility, or the old state
  // may be read.
  void Layout() {
    Window().grabWindow();
    DrainEvents();
  }
  SyncRemoteItemViewModel* CardModel(int index = 0) { return device_->screen->Remotes().At(index); }
  // The item named `name` inside the card at `index`.
  QQuickItem* InCard(int index, const char* name) {
    // The cards are collected anew on each call, so no item is kept from before a layout. The size
    // is tested a second time because a failed EXPECT goes on, and ASSERT cannot be used in a
    // function that returns a value.
    const QList<QQuickItem*> cards = FindItems(view_, "RemoteCard");
    EXPECT_GT(cards.size(), index);
    if (cards.size() <= index) return nullptr;
    return FindItem(cards[index], name);
  }
  // Waits for the card's connection test to pass or fail; true when it passed.
  bool TestEnded() {
    // The result of the wait is dropped, so false covers a timeout as well as a failure; callers
    // print or check the error message to tell them apart. The long limit leaves room for a real
    // git run.
    WaitUntil(
        [&] { return CardModel()->IsConnectionTested() || !CardModel()->ErrorMessage().isEmpty(); },
        std::chrono::seconds(60));
    return CardModel()->IsConnectionTested();
  }
  // Null counts as not shown, so a row that was never created and a row that is hidden give the
  // same answer.
  static bool Shown(QQuickItem* item) { return item != nullptr && item->isVisible(); }
  // toLatin1 gives 0 for a character outside Latin-1, so the text passed here has to stay within
  // it.
  void Type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&Window(), c.toLatin1());
  }
  // The click gives the field the focus; the keys themselves are sent to the window. Existing text
  // is kept, unlike in SelectAllAndType.
  void TypeInto(QQuickItem* field, const QString& text) {
    Click(field);
    Type(text);
    DrainEvents();
  }
  // Selecting everything makes the first key replace the old text, and Return commits the entry,
  // which matters for a field that takes its value over only when editing ends.
  void SelectAllAndType(QQuickItem* field, const QString& text) {
    Click(field);
    QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
    Type(text);
    QTest::keyClick(&Window(), Qt::Key_Return);
    DrainEvents();
  }

  // Declared first so that the folder is removed last, after everything that keeps files in it.
  QTemporaryDir temp_;
  QString bare_;
  std::shared_ptr<RecordingForgeOAuth> forge_ = std::make_shared<RecordingForgeOAuth>();
  std::shared_ptr<RecordingPlatform> platform_ = std::make_shared<RecordingPlatform>();
  std::unique_ptr<SyncDevice> device_;
  QQuickItem* view_ = nullptr;
  Theme theme_;
};

// ---- The editor's rows --------------------------------------------------------------------

struct KindView {
  // A kind as the chooser names it, with the rows that must be visible for it; a name from
  // kAllFields that is missing in shown must be hidden.
  const char* kind;
  std::vector<const char*> shown;
};

// Every kind is checked against this whole list, so a new row has to be added here to be noticed
// where it does not belong. SignInButton and OAuthClientIdField are in no kind's list because they
// appear only once signing in replaces the token.
const char* const kAllFields[] = {
    "ServerUrlField", "RepoNameField",  "BucketField",    "RegionField",  "RemotePathField",
    "PortField",      "UsernameField",  "UseOAuthSwitch", "TokenField",   "TokenHint",
    "AccessKeyField", "SecretKeyField", "DropboxSignIn",  "SignInButton", "OAuthClientIdField"};

TEST_F(SyncViewTest, TheRowsOfTheEditorFollowTheKind) {
  Show();
  device_->screen->AddRemote();
  Layout();
  const std::vector<KindView> kinds{
      {"GitHub", {"RepoNameField", "UseOAuthSwitch", "TokenField", "TokenHint"}},
      {"GitLab", {"ServerUrlField", "RepoNameField", "UseOAuthSwitch", "TokenField", "TokenHint"}},
      {"Gitea", {"ServerUrlField", "RepoNameField", "UseOAuthSwitch", "TokenField", "TokenHint"}},
      {"Generic Git", {"ServerUrlField", "TokenField"}},
      {"S3",
       {"ServerUrlField", "BucketField", "RegionField", "RemotePathField", "AccessKeyField",
        "SecretKeyField"}},
      {"WebDAV", {"ServerUrlField", "RemotePathField", "UsernameField", "TokenField"}},
      {"SFTP", {"ServerUrlField", "RemotePathField", "PortField", "UsernameField", "TokenField"}},
      {"Dropbox", {"RemotePathField", "DropboxSignIn"}}};
  // Nothing but the chooser before a kind is chosen.
  EXPECT_FALSE(Shown(InCard(0, "KindFields")));
  // A card without a kind has nothing to connect to, so there is no test button either.
  EXPECT_FALSE(Shown(InCard(0, "TestConnectionButton")));
  // One card goes through all the kinds in turn, so a row left over from the previous kind fails
  // as well. For Dropbox, for example, 2 of the 15 names must be visible and 13 hidden.
  for (const KindView& kind : kinds) {
    CardModel()->SetSelectedRemoteType(QString::fromLatin1(kind.kind));
    Layout();
    for (const char* field : kAllFields) {
      // The names are compared as strings, since == on two char pointers would compare addresses.
      const bool expected = std::find_if(kind.shown.begin(), kind.shown.end(), [&](const char* s) {
                              return QLatin1String(s) == QLatin1String(field);
                            }) != kind.shown.end();
      EXPECT_EQ(Shown(InCard(0, field)), expected) << kind.kind << ": " << field;
    }
    EXPECT_TRUE(Shown(InCard(0, "TestConnectionButton"))) << kind.kind;
    // The proxy option stays hidden on the desktop, whatever the kind.
    EXPECT_FALSE(Shown(InCard(0, "CorsProxyOption"))) << kind.kind;
  }
  // Signing in instead of a token: the token row goes, the sign-in button (and for a server of
  // one's own the client id) comes.
  CardModel()->SetSelectedRemoteType(QStringLiteral("Gitea"));
  Layout();
  // The switch is clicked and not set on the model, so the following checks cover both directions:
  // the click must reach UseOAuth, and the rows must follow it.
  Click(InCard(0, "UseOAuthSwitch"));
  Layout();
  EXPECT_TRUE(CardModel()->UseOAuth());
  EXPECT_FALSE(Shown(InCard(0, "TokenField")));
  EXPECT_TRUE(Shown(InCard(0, "SignInButton")));
  EXPECT_TRUE(Shown(InCard(0, "OAuthClientIdField")));
}

TEST_F(SyncViewTest, TheKindIsChosenFromTheListAndLabelsFollowIt) {
  Show();
  device_->screen->AddRemote();
  Layout();
  QQuickItem* chooser = InCard(0, "KindChooser");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->property("displayText").toString(), QStringLiteral("Select remote type..."));
  // Keyboard choice: the list opens on Space, Down moves from the first entry, Return takes it.
  chooser->forceActiveFocus();
  QTest::keyClick(&Window(), Qt::Key_Space);
  DrainEvents();
  QTest::keyClick(&Window(), Qt::Key_Down);
  QTest::keyClick(&Window(), Qt::Key_Return);
  DrainEvents();
  ASSERT_TRUE(CardModel()->HasRemoteType());
  // The test does not fix which kind comes out of the list; it asks only that the closed chooser
  // shows the same text as the model.
  const QString chosen = CardModel()->SelectedRemoteTypeText();
  EXPECT_EQ(chooser->property("displayText").toString(), chosen);
  // The kind now changes through the model and not the list, and the labels have to follow that
  // too.
  CardModel()->SetSelectedRemoteType(QStringLiteral("SFTP"));
  Layout();
  EXPECT_EQ(InCard(0, "ServerUrlField")->property("placeholderText").toString(),
            QStringLiteral("ssh.example.com"));
  EXPECT_EQ(InCard(0, "CardTitle")->property("text").toString(),
            QStringLiteral("SFTP - not configured *"));
}

// ---- Test, save, sync ---------------------------------------------------------------------

TEST_F(SyncViewTest, SaveStaysDisabledUntilATestPassesAndAnEditDisablesItAgain) {
  const QString id = QStringLiteral("genericgit_111111");
  device_->secrets->secrets.insert(SyncCredentialKeys::Pat(id), QStringLiteral("token"));
  Show({GenericGitSyncConfig{.Id = id, .RemoteUrl = {QStringLiteral("file://") + bare_}}});
  Click(InCard(0, "EditButton"));
  Layout();
  QQuickItem* save = InCard(0, "SaveConfigButton");
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(Shown(save));
  EXPECT_FALSE(save->isEnabled());
  // A click on the disabled button does nothing.
  Click(save);
  // An empty success message shows that the click did not start a save.
  EXPECT_EQ(CardModel()->SuccessMessage(), QString());

  Click(InCard(0, "TestConnectionButton"));
  // The task behind the button runs on after the click returns, so its outcome is awaited before
  // the button's state is read.
  ASSERT_TRUE(TestEnded()) << CardModel()->ErrorMessage().toStdString();
  Layout();
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(InCard(0, "CardSuccess")->property("message").toString(),
            QStringLiteral("Connection successful"));

  // The first edit of the saved settings asks for a new test.
  TypeInto(InCard(0, "ServerUrlField"), QStringLiteral("x"));
  Layout();
  // One typed character is enough to make the card dirty, and the earlier pass no longer counts
  // for the changed address.
  EXPECT_TRUE(CardModel()->IsDirty());
  EXPECT_FALSE(save->isEnabled());
}

// Also run under Xvfb by hand, with QUINTAVEL_SYNC_SHOT naming a PNG to save at the end.
TEST_F(SyncViewTest, APlainGitRemoteIsTestedSavedAndSyncedFromTheCard) {
  Show();
  Click(FindItem(view_, "AddRemoteButton"));
  Layout();
  ASSERT_EQ(device_->screen->Remotes().rowCount(), 1);
  CardModel()->SetSelectedRemoteType(QStringLiteral("Generic Git"));
  Layout();
  TypeInto(InCard(0, "ServerUrlField"), QStringLiteral("file://") + bare_);
  TypeInto(InCard(0, "TokenField"), QStringLiteral("token"));
  // Both fields are filled and Save is still off: complete settings are not enough without a
  // passed test.
  EXPECT_FALSE(InCard(0, "SaveConfigButton")->isEnabled());
  Click(InCard(0, "TestConnectionButton"));
  ASSERT_TRUE(TestEnded()) << CardModel()->ErrorMessage().toStdString();
  Layout();
  ASSERT_TRUE(InCard(0, "SaveConfigButton")->isEnabled());
  Click(InCard(0, "SaveConfigButton"));
  // Saving finishes some time after the click, and IsConfigured is the sign that it has; the
  // editor's closing is checked only after that.
  ASSERT_TRUE(WaitUntil([&] { return CardModel()->IsConfigured(); }, std::chrono::seconds(60)));
  Layout();
  EXPECT_FALSE(Shown(InCard(0, "EditorArea")));
  EXPECT_EQ(InCard(0, "LastSyncTime")->property("text").toString(), QStringLiteral("Never"));

  QQuickItem* sync_now = InCard(0, "SyncNowButton");
  ASSERT_TRUE(Shown(sync_now));
  Click(sync_now);
  // A sync that fails leaves no success message, so the wait runs out and the card's error is
  // printed instead.
  ASSERT_TRUE(
      WaitUntil([&] { return !CardModel()->SuccessMessage().isEmpty(); }, std::chrono::seconds(60)))
      << CardModel()->ErrorMessage().toStdString();
  // The end of the sync is awaited separately from its message, so the labels are read from a card
  // that has come to rest.
  ASSERT_TRUE(WaitUntil([&] { return !CardModel()->IsSyncing(); }));
  Layout();
  EXPECT_EQ(InCard(0, "CardSuccess")->property("message").toString(),
            QStringLiteral("Sync complete"));
  EXPECT_NE(InCard(0, "LastSyncTime")->property("text").toString(), QStringLiteral("Never"));
  // Reading the file out of the bare repository proves that the push arrived, which the card's
  // message alone would not. RunGit's output lacks the last line break, so it is added back before
  // comparing.
  EXPECT_EQ(RunGit(bare_, {QStringLiteral("show"), QStringLiteral("main:main.journal")}) + u'\n',
            QString::fromUtf8(kJournal));
  // Without the variable qgetenv gives an empty value and no picture is written.
  if (const QByteArray shot = qgetenv("QUINTAVEL_SYNC_SHOT"); !shot.isEmpty()) {
    Window().grabWindow().save(QString::fromLocal8Bit(shot));
  }
}

TEST_F(SyncViewTest, AKeychainThatRefusesTheTokenIsReportedAndTheCardIsNotSaved) {
  // Set before the view is shown, so every write of a secret in this test is refused.
  device_->secrets->refuse_writes = true;
  Show();
  Click(FindItem(view_, "AddRemoteButton"));
  Layout();
  CardModel()->SetSelectedRemoteType(QStringLiteral("Generic Git"));
  Layout();
  TypeInto(InCard(0, "ServerUrlField"), QStringLiteral("file://") + bare_);
  TypeInto(InCard(0, "TokenField"), QStringLiteral("token"));
  Click(InCard(0, "TestConnectionButton"));
  // TestEnded is also false on a timeout, so the message checked next is what ties the failure to
  // the keychain.
  ASSERT_FALSE(TestEnded());
  // The token was typed: what failed is the keychain, not a missing token.
  EXPECT_TRUE(CardModel()->ErrorMessage().contains(QStringLiteral("keychain")))
      << CardModel()->ErrorMessage().toStdString();
  Layout();
  EXPECT_FALSE(InCard(0, "SaveConfigButton")->isEnabled());

  // Saving (the card's command, as the view would once a test passed) is no success either.
  CardModel()->SaveConfigCommand()->Execute();
  // The error of the failed test is still there, so the wait is for the prefix that a failed save
  // writes and not just for some message.
  ASSERT_TRUE(WaitUntil([&] { return CardModel()->ErrorMessage().startsWith(u"Save failed: "); },
                        std::chrono::seconds(60)))
      << CardModel()->ErrorMessage().toStdString();
  EXPECT_FALSE(CardModel()->IsConfigured());
  EXPECT_TRUE(CardModel()->SuccessMessage().isEmpty());
  // Nothing may be left in the store from either attempt.
  EXPECT_TRUE(device_->secrets->secrets.isEmpty());
}

// ---- Responsive layout --------------------------------------------------------------------

TEST_F(SyncViewTest, BelowSixHundredTheViewIsCompactAndSmallWidthChangesAreIgnored) {
  Show({GenericGitSyncConfig{.Id = "genericgit_111111", .RemoteUrl = {"file:///x.git"}}});
  QQuickItem* header = FindItem(view_, "SyncViewHeader");
  QQuickItem* panel = FindItem(view_, "SyncContentPanel");
  QQuickItem* card = FindItem(view_, "RemoteCard");
  ASSERT_TRUE(header && panel && card);
  // Checks the four measures that switch together: header height 56 or 70, panel offset 12 or 24,
  // card padding 10 or 20, and the flag itself. The width is used for the failure message only;
  // the caller sets it beforehand.
  auto expect_layout = [&](bool compact, double width) {
    Layout();
    EXPECT_EQ(view_->property("compact").toBool(), compact) << width;
    EXPECT_EQ(header->height(), compact ? 56 : 70) << width;
    EXPECT_EQ(panel->x(), compact ? 12 : 24) << width;
    EXPECT_EQ(card->property("cardPadding").toReal(), compact ? 10 : 20) << width;
  };
  expect_layout(false, 1200);
  // Just under the limit is compact, while 600 itself, checked below, is still wide.
  view_->setWidth(599.9);
  expect_layout(true, 599.9);
  // Going straight from 599.9 to 600 would be a change of 0.1 and be ignored, so the width first
  // goes up to 1200.
  view_->setWidth(1200);
  view_->setWidth(600);
  expect_layout(false, 600);
  // A change of exactly 1 is ignored; a change of 1.01 is applied.
  view_->setWidth(599);
  expect_layout(false, 599);
  // The difference is measured from the last width that was applied, 600, and not from the ignored
  // 599: 600 - 598.99 is 1.01, while 599 - 598.99 would be 0.01 and change nothing.
  view_->setWidth(598.99);
  expect_layout(true, 598.99);
  // A view not measured yet keeps its layout.
  view_->setWidth(0);
  expect_layout(true, 0);
}

// ---- Fields -------------------------------------------------------------------------------

TEST_F(SyncViewTest, ThePortBoxTakesOnlyWholeNumbersFromOneTo65535) {
  Show({SftpSyncConfig{
      .Id = "sftp_123456", .Host = {"h"}, .Port = {22}, .Path = {"/p"}, .Username = {"u"}}});
  Click(InCard(0, "EditButton"));
  Layout();
  QQuickItem* port = InCard(0, "PortField");
  ASSERT_TRUE(Shown(port));
  EXPECT_EQ(port->property("displayText").toString(), QStringLiteral("22"));
  // The keys have to go to the text input inside the box, so that inner item is the one that is
  // clicked and selected.
  auto* input = port->property("contentItem").value<QQuickItem*>();
  ASSERT_NE(input, nullptr);

  // Signs and letters are not taken; a number outside the range is brought to its nearest end.
  const std::pair<const char*, int> cases[] = {
      {"0", 1}, {"70000", 65535}, {"-5", 5}, {"2x", 2}, {"65535", 65535}, {"1", 1}, {"2222", 2222}};
  for (const auto& [typed, expected] : cases) {
    SelectAllAndType(input, QString::fromLatin1(typed));
    EXPECT_EQ(CardModel()->SftpPort(), expected) << typed;
    // Whole numbers without a group separator, whatever the locale.
    EXPECT_EQ(port->property("displayText").toString(), QString::number(expected)) << typed;
  }
}

// Each field is checked twice, for what it draws and for what the model receives, as masking must
// change only the display.
TEST_F(SyncViewTest, PasswordsAndKeysAreMaskedAndTypedIntoTheCard) {
  Show();
  device_->screen->AddRemote();
  CardModel()->SetSelectedRemoteType(QStringLiteral("WebDAV"));
  Layout();
  QQuickItem* password = InCard(0, "TokenField");
  TypeInto(password, QStringLiteral("hunter2"));
  EXPECT_EQ(CardModel()->Token(), QStringLiteral("hunter2"));
  // One star per character: the typed text is 7 long, and the S3 secret below is 6.
  EXPECT_EQ(password->property("displayText").toString(), QStringLiteral("*******"));

  // The same card changes kind, and the secret typed now must reach its own property,
  // SecretAccessKey, not Token.
  CardModel()->SetSelectedRemoteType(QStringLiteral("S3"));
  Layout();
  QQuickItem* secret = InCard(0, "SecretKeyField");
  TypeInto(secret, QStringLiteral("s3cr3t"));
  EXPECT_EQ(CardModel()->SecretAccessKey(), QStringLiteral("s3cr3t"));
  EXPECT_EQ(secret->property("displayText").toString(), QStringLiteral("******"));
  // The key id is not a secret.
  QQuickItem* key_id = InCard(0, "AccessKeyField");
  TypeInto(key_id, QStringLiteral("AKIAX"));
  EXPECT_EQ(key_id->property("displayText").toString(), QStringLiteral("AKIAX"));
}

// ---- Sign-in ------------------------------------------------------------------------------

TEST_F(SyncViewTest, TheDeviceCodePanelShowsTheCodeAndCancelHidesIt) {
  // The gate is put into the forge double before the sign-in starts, because the test needs the
  // flow still pending while it looks at the panel and then cancels.
  forge_->gate.emplace();
  Show({GitHubSyncConfig{.Id = "github_abcdef", .Repo = {"me/books"}}});
  Click(InCard(0, "EditButton"));
  Click(InCard(0, "UseOAuthSwitch"));
  Layout();
  ASSERT_TRUE(Shown(InCard(0, "SignInButton")));
  Click(InCard(0, "SignInButton"));
  // The code arrives asynchronously, so the panel is looked at only once the device flow is
  // active.
  ASSERT_TRUE(WaitUntil([&] { return CardModel()->IsDeviceFlowActive(); }));
  Layout();
  EXPECT_FALSE(Shown(InCard(0, "SignInButton")));
  EXPECT_TRUE(Shown(InCard(0, "DeviceCodePanel")));
  EXPECT_EQ(InCard(0, "DeviceCode")->property("text").toString(), QStringLiteral("WDJB-MJHT"));
  EXPECT_EQ(InCard(0, "VerificationLink")->property("text").toString(),
            QStringLiteral("https://github.com/login/device"));
  // The page was opened once by the sign-in itself, before the link is touched; the list holds
  // exactly that one address.
  EXPECT_EQ(platform_->opened, QStringList{QStringLiteral("https://github.com/login/device")});
  // The link opens the page again, through the same browser.
  Click(InCard(0, "VerificationLink"));
  EXPECT_EQ(platform_->opened.size(), 2);

  Click(InCard(0, "CancelSignInButton"));
  // Cancelling is the user's own choice and not a failure, so the card returns to the sign-in
  // button without showing an error.
  ASSERT_TRUE(WaitUntil([&] { return !CardModel()->IsOAuthFlowActive(); }));
  Layout();
  EXPECT_FALSE(Shown(InCard(0, "SignInProgress")));
  EXPECT_FALSE(Shown(InCard(0, "CardError")));
  EXPECT_TRUE(Shown(InCard(0, "SignInButton")));
}

TEST_F(SyncViewTest, AStoredSignInOpensTheCardSignedInWithoutAToken) {
  const QString id = QStringLiteral("gitlab_0a0b0c");
  // The access token is in the store before the screen loads, since the card finds out that it is
  // signed in from there.
  device_->secrets->secrets.insert(SyncCredentialKeys::OAuthAccessToken(id), QStringLiteral("at"));
  Show({GitLabSyncConfig{.Id = id, .Server = {""}, .Repo = {"g/books"}}});
  // The connected state may come after loading has returned, so it is awaited before the editor is
  // opened.
  ASSERT_TRUE(WaitUntil([&] { return CardModel()->IsOAuthConnected(); }));
  Click(InCard(0, "EditButton"));
  Layout();
  EXPECT_TRUE(Shown(InCard(0, "SignedIn")));
  // While signed in, neither way of giving a credential is offered: no token row and no sign-in
  // button.
  EXPECT_FALSE(Shown(InCard(0, "TokenField")));
  EXPECT_FALSE(Shown(InCard(0, "SignInButton")));
  EXPECT_EQ(InCard(0, "CardTitle")->property("text").toString(),
            QStringLiteral("GitLab - g/books"));
}

TEST_F(SyncViewTest, DropboxShowsTheCodeEntryAfterConnectIsPressed) {
  Show({DropboxSyncConfig{.Id = "dropbox_a1b2c3", .Path = {"/Apps/Quintavel"}}});
  Click(InCard(0, "EditButton"));
  Layout();
  EXPECT_TRUE(Shown(InCard(0, "ConnectDropboxButton")));
  EXPECT_FALSE(Shown(InCard(0, "DropboxCodeEntry")));
  Click(InCard(0, "ConnectDropboxButton"));
  Layout();
  EXPECT_TRUE(Shown(InCard(0, "DropboxCodeEntry")));
  // Pressing Connect opens one page in the browser; the code from it is entered by hand, which is
  // why the entry appears only now.
  ASSERT_EQ(platform_->opened.size(), 1);
  TypeInto(InCard(0, "DropboxCodeField"), QStringLiteral("pasted"));
  EXPECT_EQ(CardModel()->DropboxAuthCode(), QStringLiteral("pasted"));
}

// ---- The SFTP host-key question ----------------------------------------------------------

// Refuses the connection until the server's key is trusted.
class HostKeySyncService final : public ISyncService {
 public:
  // The one switch of this double: while false, tests fail and there is a key to ask about;
  // TrustHostKeyAsync turns it on, and from then on tests pass and the question has no key.
  bool trusted = false;
  // Counts refused tests as well as passed ones, so a repeat after trusting can be seen as the
  // second.
  int tests = 0;
  QString trusted_fingerprint;

  // Configuring, syncing and cloning succeed without doing anything; only the connection test and
  // the key matter here.
  QCoro::Task<Result<>> ConfigureRemotesAsync(std::vector<SyncConfig>, CancellationToken) override {
    co_return Result<>();
  }
  QCoro::Task<Result<>> TestConnectionAsync(SyncConfig, CancellationToken) override {
    ++tests;
    if (trusted) co_return Result<>();
    // The code marks the failure as an unknown key, apart from other connection errors, and the
    // text is what the card is expected to show.
    co_return Error{UntrustedHostKey::UnknownKeyCode(),
                    QStringLiteral("The host key of sftp.example:22 is not trusted yet")};
  }
  QCoro::Task<Result<RemoteSyncResult>> SyncAsync(SyncConfig, std::shared_ptr<IConflictResolver>,
                                                  std::shared_ptr<IProgress<SyncProgress>>,
                                                  CancellationToken) override {
    co_return RemoteSyncResult{};
  }
  QCoro::Task<Result<>> CloneFromRemoteAsync(SyncConfig, QString,
                                             std::shared_ptr<IProgress<SyncProgress>>,
                                             CancellationToken) override {
    co_return Result<>();
  }
  // Supplies the host, port and fingerprint for the question, and nullopt once the key is trusted.
  std::optional<UntrustedHostKey> UntrustedHostKeyFor(const SyncConfig&) const override {
    if (trusted) return std::nullopt;
    return UntrustedHostKey{QStringLiteral("sftp.example"), 22, QString::fromLatin1(kFingerprint)};
  }
  QCoro::Task<Result<>> TrustHostKeyAsync(SyncConfig, QString fingerprint,
                                          CancellationToken) override {
    trusted = true;
    // Keeps what the caller passed, so the test can confirm that the key trusted is the very one
    // that was displayed.
    trusted_fingerprint = fingerprint;
    co_return Result<>();
  }

  // One constant serves the question, the label and the recorded answer, so the three can be
  // compared exactly.
  static constexpr const char* kFingerprint = "SHA256:nThbg6kXUpJWGl7E1IGOCspRomTxdCARLviKw6E5SY8";
};

TEST_F(SyncViewTest, AnUnknownSftpKeyIsShownByItsFingerprintAndTrustRepeatsTheTest) {
  // The test keeps its own pointer to the double, to read its counters after the screen has taken
  // the services.
  auto sync = std::make_shared<HostKeySyncService>();
  SyncViewModel::Services services;
  services.Sync = sync;
  services.Secrets = device_->secrets;
  services.Dialogs = device_->dialogs;
  services.Files = device_->files;
  services.Bus = device_->bus;
  services.Remotes = device_->config_repo;
  // The device's screen is replaced before Show, so the view is loaded with the model that uses
  // the double. The other services are the device's own, so Show's saved remote reaches this
  // screen through the same repository.
  device_->screen = std::make_unique<SyncViewModel>(std::move(services));
  Show({SftpSyncConfig{.Id = "sftp_123456",
                       .Host = {"sftp.example"},
                       .Port = {22},
                       .Path = {"/j"},
                       .Username = {"me"}}});
  Click(InCard(0, "EditButton"));
  Layout();
  EXPECT_FALSE(Shown(InCard(0, "HostKeyQuestion")));

  Click(InCard(0, "TestConnectionButton"));
  ASSERT_TRUE(WaitUntil([&] { return CardModel()->ShowTrustHostKey(); }));
  Layout();
  EXPECT_TRUE(Shown(InCard(0, "HostKeyQuestion")));
  EXPECT_EQ(InCard(0, "HostKeyFingerprint")->property("text").toString(),
            QString::fromLatin1(HostKeySyncService::kFingerprint));
  EXPECT_EQ(InCard(0, "CardError")->property("message").toString(),
            QStringLiteral("The host key of sftp.example:22 is not trusted yet"));
  // A refused key is a failed test, so saving stays off while the question is open.
  EXPECT_FALSE(InCard(0, "SaveConfigButton")->isEnabled());

  Click(InCard(0, "TrustHostKeyButton"));
  // No second click on the test button is made: trusting alone has to lead to a passed test, and
  // the count of 2 below confirms the repeat.
  ASSERT_TRUE(WaitUntil([&] { return CardModel()->IsConnectionTested(); }));
  Layout();
  EXPECT_EQ(sync->trusted_fingerprint, QString::fromLatin1(HostKeySyncService::kFingerprint));
  EXPECT_EQ(sync->tests, 2);
  EXPECT_FALSE(Shown(InCard(0, "HostKeyQuestion")));
  EXPECT_FALSE(Shown(InCard(0, "CardError")));
  EXPECT_TRUE(InCard(0, "SaveConfigButton")->isEnabled());
}

// ---- Banners, last sync, clone mode -------------------------------------------------------

TEST_F(SyncViewTest, BannersShowOnlyWithAMessageAndALongErrorScrollsInsideTwoHundred) {
  Show();
  QQuickItem* error = FindItem(view_, "ErrorBanner");
  QQuickItem* success = FindItem(view_, "SuccessBanner");
  EXPECT_FALSE(Shown(error));
  EXPECT_FALSE(Shown(success));

  QStringList lines;
  // Sixty lines are meant to need far more height than the 200 allowed, so the banner has to
  // scroll and show its bar.
  for (int i = 0; i < 60; ++i) lines.append(QStringLiteral("Delete failed: line %1").arg(i));
  // These messages belong to the screen and not to a card, and setting them directly avoids having
  // to cause a real failure.
  device_->screen->SetErrorMessage(lines.join(u'\n'));
  device_->screen->SetSuccessMessage(QStringLiteral("Saved"));
  Layout();
  EXPECT_TRUE(Shown(error));
  EXPECT_TRUE(Shown(success));
  EXPECT_LE(error->height(), 200);
  EXPECT_TRUE(Shown(FindItem(error, "BannerScrollBar")));
  // The text can be selected (and copied).
  EXPECT_TRUE(FindItem(error, "BannerText")->property("selectByMouse").toBool());

  Click(FindItem(error, "DismissButton"));
  Layout();
  // Dismissing clears the message in the model and does not merely hide the banner, so it cannot
  // return at the next update.
  EXPECT_EQ(device_->screen->ErrorMessage(), QString());
  EXPECT_FALSE(Shown(error));
}

TEST_F(SyncViewTest, CloneModeSwapsSaveAndDeleteForClone) {
  // Set before Show, so the view is built in clone mode from the start.
  device_->screen->SetIsCloneMode(true);
  Show({GenericGitSyncConfig{.Id = "genericgit_111111", .RemoteUrl = {"file:///x.git"}}});
  EXPECT_EQ(FindItem(view_, "HeaderTitle")->property("text").toString(),
            device_->screen->HeaderTitle());
  EXPECT_FALSE(Shown(InCard(0, "DeleteButton")));
  EXPECT_FALSE(Shown(InCard(0, "SyncNowButton")));
  EXPECT_TRUE(Shown(InCard(0, "CloneActionButton")));
  Click(InCard(0, "EditButton"));
  Layout();
  EXPECT_FALSE(Shown(InCard(0, "SaveConfigButton")));
  QQuickItem* clone = InCard(0, "CloneButton");
  EXPECT_TRUE(Shown(clone));
  // No connection test has been run at this point: cloning does not wait for one, unlike Save in
  // the ordinary mode.
  EXPECT_TRUE(clone->isEnabled());
}

// ---- Conflicts ----------------------------------------------------------------------------

FileConflictAnalysis Analysis(const char* path, std::vector<int> indexes) {
  auto hunks = std::make_shared<std::vector<ConflictHunk>>();
  for (int index : indexes) {
    ConflictHunk hunk;
    hunk.Index = index;
    // The index sets the day, so hunks can be told apart: index 0 gives 2024-01-01 and index 1
    // gives 2024-01-02. The zero in front is fixed, so indexes above 8 would give a malformed
    // date.
    hunk.OursText = QStringLiteral("2024-01-0%1 Ours\n    Expenses:Food    $3.00").arg(index + 1);
    hunk.TheirsText =
        QStringLiteral("2024-01-0%1 Theirs\n    Expenses:Food    $4.00").arg(index + 1);
    hunks->push_back(hunk);
  }
  FileConflictAnalysis analysis;
  analysis.RelativePath = QLatin1String(path);
  analysis.IsJournal = true;
  analysis.Hunks = hunks;
  return analysis;
}

TEST_F(SyncViewTest, TheConflictPanelArmsItsCancelInRedAndDetailsTogglesOneFile) {
  Show({GenericGitSyncConfig{.Id = "genericgit_111111", .RemoteUrl = {"file:///x.git"}}});
  std::vector<FileConflictAnalysis> analyses{Analysis("a.journal", {0}),
                                             Analysis("b.journal", {0, 1})};
  // The call starts the question and returns while it waits for the user, so the panel can be
  // worked on until Apply completes the task.
  QCoro::Task<std::vector<FileConflictResolution>> question =
      CardModel()->ResolveDetailedAsync(analyses, CancellationToken());
  Layout();
  ASSERT_TRUE(Shown(InCard(0, "ConflictPanel")));
  const QList<QQuickItem*> files = FindItems(view_, "ConflictFileCard");
  ASSERT_EQ(files.size(), 2);
  // The first file was given one index and the second two, and every index must appear as a hunk
  // of its own file.
  EXPECT_EQ(FindItems(files[0], "ConflictHunk").size(), 1);
  EXPECT_EQ(FindItems(files[1], "ConflictHunk").size(), 2);
  EXPECT_EQ(FindItem(files[1], "ConflictFileCount")->property("text").toString(),
            QStringLiteral("2 conflicts"));

  Click(FindItem(files[0], "DetailsToggle"));
  Layout();
  EXPECT_FALSE(CardModel()->DetailedConflicts().At(0)->IsExpanded());
  // The folded file no longer has hunk items, while the other file keeps both of its own: the
  // toggle acts on one file.
  EXPECT_EQ(FindItems(files[0], "ConflictHunk").size(), 0);
  EXPECT_EQ(FindItems(files[1], "ConflictHunk").size(), 2);

  QQuickItem* cancel = InCard(0, "ConflictCancelButton");
  QQuickItem* background = FindItem(cancel, "ConflictCancelBackground");
  QQuickItem* text = FindItem(cancel, "ConflictCancelText");
  // Before arming, the background is fully transparent and the text faint, so the red seen later
  // comes from the click.
  EXPECT_EQ(background->property("color").value<QColor>().alpha(), 0);
  EXPECT_EQ(text->property("color").value<QColor>(), theme_.ContentFaded());
  // One click only arms. The second, which would cancel, is never made; Apply is pressed instead,
  // and the armed state must be gone afterwards.
  Click(cancel);
  Layout();
  ASSERT_TRUE(CardModel()->IsConflictCancelArmed());
  EXPECT_EQ(background->property("color").value<QColor>(), theme_.Destructive());
  EXPECT_EQ(text->property("color").value<QColor>(), theme_.ContentOnColor());
  // Under the pointer too.
  QTest::mouseMove(&Window(), cancel->mapToScene(QPointF(4, 4)).toPoint());
  DrainEvents();
  EXPECT_EQ(background->property("color").value<QColor>(), theme_.Destructive());

  Click(InCard(0, "ApplyResolutionsButton"));
  const std::vector<FileConflictResolution> answer = WaitFor(std::move(question));
  // There is one answer per file, not per hunk: two files with three hunks between them give 2.
  EXPECT_EQ(answer.size(), 2u);
  Layout();
  EXPECT_FALSE(Shown(InCard(0, "ConflictPanel")));
  EXPECT_FALSE(CardModel()->IsConflictCancelArmed());
}

// ---- Delete -------------------------------------------------------------------------------

TEST_F(SyncViewTest, TwoClicksOnDeleteRemoveTheCardAndTheFirstTurnsTheIconRed) {
  Show({WebDavSyncConfig{.Id = "webdav_222222", .Server = {"https://dav"}, .Path = {"/j"}}});
  EXPECT_EQ(InCard(0, "CardTitle")->property("text").toString(),
            QStringLiteral("WebDAV - https://dav"));
  QQuickItem* remove = InCard(0, "DeleteButton");
  QQuickItem* glyph = FindItem(remove, "Glyph");
  // The muted colour is checked first, so that the red after the click is a real change.
  EXPECT_EQ(glyph->property("color").value<QColor>(), theme_.ContentMuted());
  Click(remove);
  EXPECT_EQ(glyph->property("color").value<QColor>(), theme_.Destructive());
  // The second click confirms; the card must still be there after the first for this click to have
  // something to hit.
  Click(remove);
  ASSERT_TRUE(WaitUntil([&] { return device_->screen->Remotes().rowCount() == 0; }));
  // The commit is awaited separately, as it may come after the card has left the list. The subject
  // of the latest commit shows that the removal was recorded in the device's history.
  ASSERT_TRUE(WaitUntil([&] {
    return RunGit(device_->folder,
                  {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}) ==
           QStringLiteral("Update sync settings");
  }));
}

}  // namespace sync_view_test
}  // namespace quintavel::testing
