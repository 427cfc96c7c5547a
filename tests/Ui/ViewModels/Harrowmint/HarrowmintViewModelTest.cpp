#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Support/WaitFor.h"
#include "Ui/Fixtures/HarrowmintScreen.h"

namespace quintavel::testing {
namespace harrowmint_view_model_test {

using Link = AccountMap::Harrowmint;

// The id serves as both key and display name, so a test that looks at either sees the same text.
Link MakeLink(const QString& id, std::optional<QString> account, const QString& script,
              std::optional<QString> filter = std::nullopt) {
  Link link;
  link.SourceAccountKey = id;
  link.DisplayName = id;
  link.QuintavelAccount = std::move(account);
  link.AccountFilter = std::move(filter);
  link.ScriptPath = script;
  return link;
}

// Counts back from today, so Day(0) is today and larger numbers lie further in the past. The dates
// move with the clock because the screen's own date bounds do.
QString Day(int days_ago) { return QDate::currentDate().addDays(-days_ago).toString(Qt::ISODate); }

// A journal with one cleared record on each of the accounts, `days_ago` days back.
QByteArray JournalWithRecordsAt(int days_ago) {
  // One transaction touches both bank accounts, and the equity posting without an amount balances
  // it. Assets:Citi is not declared here, although some tests link a bank to it.
  const QByteArray day = Day(days_ago).toUtf8();
  return "account Assets:Ally\naccount Assets:Chase\naccount Expenses:Food\n\n" + day +
         " * Opening\n    Assets:Ally  $100.00\n    Assets:Chase  $50.00\n    Equity:Opening\n";
}

// A bank file of the stand-in's run: `rows` transactions of the bank, dated in the last days.
QByteArray BankFile(const QString& bank, int rows, const char* payee) {
  // Row i is dated i + 1 days ago, has i appended to its payee and an outflow of 10 + i. Two rows
  // with "Ally " give "Ally 0" with 10 from yesterday and "Ally 1" with 11 from the day before.
  // Bank and payee go into the JSON unescaped, so they must not contain quotes or backslashes.
  QByteArray json = "{\"bank\": \"" + bank.toUtf8() + "\", \"transactions\": [";
  for (int i = 0; i < rows; ++i) {
    if (i > 0) json += ", ";
    json += "{\"date\": \"" + Day(i + 1).toUtf8() + "\", \"payee\": \"" + payee +
            QByteArray::number(i) + "\", \"outflow\": " + QByteArray::number(10 + i) + "}";
  }
  return json + "]}";
}

class HarrowmintViewModelTest : public ::testing::Test {
 protected:
  // Loads the screen and waits for the login listing the load starts (when the tool is there),
  // so that no stand-in still runs when the test goes on or ends.
  void Load() {
    // Counted before the load, so that a second load in the same test waits for its own listing
    // and is not satisfied by an earlier one.
    const qsizetype listings = screen_.CallsStartingWith("[credential][list]").size();
    WaitFor(Vm().LoadAsync());
    // Without rows or without the tool no listing starts, and waiting for one would only run into
    // the time limit.
    if (screen_.RowCount() == 0 || !Vm().IsHarrowmintInstalled()) return;
    // Two conditions are needed: the call being logged shows that the listing began, and no
    // running tool shows that it ended. A failure here leaves Load but not the calling test.
    ASSERT_TRUE(WaitUntil([&] {
      return screen_.CallsStartingWith("[credential][list]").size() > listings &&
             !screen_.ToolRunning();
    }));
  }
  HarrowmintViewModel& Vm() { return screen_.Vm(); }
  // Runs the sync to its end.
  void Sync() { WaitFor(Vm().SyncSelectedAsync()); }
  // The first call arms the row and the second one removes it. The row must not be used
  // afterwards.
  void ArmAndRemove(BankAccountViewModel* row) {
    WaitFor(Vm().RemoveAccountAsync(row));
    WaitFor(Vm().RemoveAccountAsync(row));
  }

  HarrowmintScreen screen_;
};

TEST_F(HarrowmintViewModelTest, LoadShowsTheLinksWithLoginMarksFromOneListing) {
  screen_.InstallTool();
  ASSERT_TRUE(screen_.LoadJournal(JournalWithRecordsAt(5)));
  // The three links cover a blank filter, a link without an account but with a real filter, and a
  // link without a filter.
  screen_.StoreLinks({MakeLink("ally", QStringLiteral("Assets:Ally"), "/s/ally.csx", " "),
                      MakeLink("chase", std::nullopt, "/s/chase.csx", "Checking"),
                      MakeLink("citi", QStringLiteral("Assets:Citi"), "/s/citi.csx")});
  // The listing spells the first bank in capitals and leaves out chase, so rows 0 and 2 get a mark
  // and row 1 does not.
  screen_.Env("STANDIN_CREDENTIALS",
              R"({"credentials": [{"bankId": "ALLY"}, {"bankId": "citi"}]})");

  Load();

  ASSERT_EQ(screen_.RowCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(screen_.Row(i)->IsSelected()) << "two or more: none";
  EXPECT_EQ(screen_.Row(0)->Id(), "ally");
  EXPECT_FALSE(screen_.Row(0)->HasMultipleAccounts()) << "a blank filter is no filter";
  EXPECT_EQ(screen_.Row(0)->AccountFilter(), " ");
  EXPECT_EQ(screen_.Row(1)->QuintavelAccount(), std::nullopt);
  EXPECT_TRUE(screen_.Row(1)->HasMultipleAccounts());
  // The marks arrive after the rows are already there, so the test waits for one of them before it
  // reads the others.
  ASSERT_TRUE(WaitUntil([&] { return screen_.Row(2)->HasCredentials(); }));
  EXPECT_TRUE(screen_.Row(0)->HasCredentials()) << "bank ids compare ignoring case";
  EXPECT_FALSE(screen_.Row(1)->HasCredentials());
  EXPECT_EQ(screen_.CallsStartingWith("[credential]"), QStringList({"[credential][list]"}))
      << "one listing answers every row";
  EXPECT_FALSE(Vm().IsLoading());
  // Only the declared asset accounts are offered: the declared Expenses:Food and the undeclared
  // Equity:Opening are both missing.
  EXPECT_EQ(Vm().AvailableAccountNames(), QStringList({"Assets:Ally", "Assets:Chase"}));
}

TEST_F(HarrowmintViewModelTest, OneLinkIsSelectedAndTheDatesRunFromAMonthAgoOrTheFirstRecord) {
  screen_.InstallTool();
  // The start is the later of 30 days ago and the first record. A record 10 days back gives 10,
  // one 40 days back is cut to 30, and 30 is the boundary where both agree.
  const struct {
    int record_days_ago;
    int expected_days_ago;
  } cases[] = {{10, 10}, {40, 30}, {30, 30}};
  for (const auto& c : cases) {
    ASSERT_TRUE(screen_.LoadJournal(JournalWithRecordsAt(c.record_days_ago)));
    screen_.StoreLinks({MakeLink("ally", QStringLiteral("Assets:Ally"), "/s/ally.csx")});
    // The same screen serves every case, so the bounds left by the previous one are cleared; the
    // load has to fill and enable them again.
    Vm().SetIgnoreBeforeEnabled(false);
    Vm().SetIgnoreAfterDate(std::nullopt);
    Load();
    ASSERT_EQ(screen_.RowCount(), 1);
    EXPECT_TRUE(screen_.Row(0)->IsSelected());
    EXPECT_TRUE(Vm().HasSelectedAccounts());
    EXPECT_EQ(Vm().IgnoreBeforeDateText(), Day(c.expected_days_ago)) << c.record_days_ago;
    EXPECT_TRUE(Vm().IgnoreBeforeEnabled());
    EXPECT_EQ(Vm().IgnoreAfterDateText(), Day(0));
    EXPECT_TRUE(Vm().IgnoreAfterEnabled());
  }
  // Without any record the start is 30 days back, not one calendar month: 31 March gives 1 March.
  EXPECT_EQ(HarrowmintViewModel::ComputeIgnoreBeforeDate(std::nullopt, QDate(2026, 3, 31)),
            QDate(2026, 3, 1));
}

TEST_F(HarrowmintViewModelTest, WithoutTheToolTheScreenSaysSoAndRunsNothing) {
  Load();
  EXPECT_TRUE(Vm().IsNotInstalled());
  EXPECT_FALSE(Vm().IsHarrowmintInstalled());
  // The sync checks for the tool first, so the message is about the installation and not about a
  // missing selection.
  Sync();
  EXPECT_EQ(Vm().ErrorMessage(),
            QStringLiteral("Harrowmint is not installed. Please install it from Settings."));

  // The spy has to exist before the tool is installed, or the change could pass unseen. No second
  // load follows, so the screen must notice the installation by itself.
  QSignalSpy installed(&Vm(), &HarrowmintViewModel::isHarrowmintInstalledChanged);
  screen_.InstallTool();
  EXPECT_TRUE(WaitUntil([&] { return installed.count() > 0; }));
  EXPECT_TRUE(Vm().IsHarrowmintInstalled());
  EXPECT_FALSE(Vm().IsNotInstalled());

  WaitFor(Vm().GoToSettingsHarrowmint());
  EXPECT_EQ(screen_.SettingsShown(), 1);
}

TEST_F(HarrowmintViewModelTest, BankIdsAndNamesFromFileNames) {
  // For the id, letters become lower case, each run of other characters becomes one hyphen, and
  // hyphens at the ends are dropped: "--First__National--" gives "first-national". Letters outside
  // ASCII count as other characters, so "ÄÖÜ !!" leaves nothing. The display name is built from
  // the id, not from the file name, which is why "(Personal)" loses its brackets.
  const struct {
    QString name;
    QString id;
    QString display;
  } cases[] = {
      {"My Bank (Personal)", "my-bank-personal", "My Bank Personal"},
      {"My Bank", "my-bank", "My Bank"},
      {"--First__National--", "first-national", "First National"},
      {"ÄÖÜ !!", "", ""},
      {"chase2", "chase2", "Chase2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HarrowmintViewModel::SanitizeToBankId(c.name), c.id) << c.name.toStdString();
    EXPECT_EQ(HarrowmintViewModel::DisplayNameOf(c.id), c.display) << c.name.toStdString();
  }
  // Splitting at the hyphens gives "A", an empty piece and "B", and joining them with spaces
  // leaves two spaces in a row.
  EXPECT_EQ(HarrowmintViewModel::DisplayNameOf("a--b"), "A  B") << "empty pieces are kept";
}

TEST_F(HarrowmintViewModelTest, PickingAScriptFileSuggestsItsIdAndName) {
  screen_.InstallTool();
  Load();
  Vm().StartAddAccount();
  // The picker answers from a queue, so the path has to be queued before the pick starts; with an
  // empty queue the pick counts as cancelled.
  screen_.Picker().Queue(screen_.Path("scripts/My Bank.csx"));
  WaitFor(Vm().PickScriptFileAsync());

  // Asserted first because the next check dereferences the optional.
  ASSERT_TRUE(Vm().SelectedScript());
  const ScriptInfo expected{"my-bank", "My Bank", "Custom script",
                            screen_.Path("scripts/My Bank.csx")};
  EXPECT_EQ(*Vm().SelectedScript(), expected);
  EXPECT_EQ(Vm().AvailableScripts(), std::vector<ScriptInfo>({expected}));
  EXPECT_EQ(Vm().BankSearchText(), "My Bank");
  EXPECT_EQ(screen_.Picker().asked, QStringList({"Select a .csx script [csx]"}));

  // This name reduces to an empty id, so the pick is refused and the earlier script must stay
  // selected.
  screen_.Picker().Queue(screen_.Path("scripts/!!!.csx"));
  WaitFor(Vm().PickScriptFileAsync());
  EXPECT_EQ(Vm().SelectedScript(), expected) << "a name of symbols only gives no bank id";
  WaitFor(Vm().PickScriptFileAsync());  // cancelled
  EXPECT_EQ(Vm().BankSearchText(), "My Bank");
}

TEST_F(HarrowmintViewModelTest, TheSameBankIsLinkedToAnAccountOnlyOnce) {
  screen_.InstallTool();
  ASSERT_TRUE(screen_.LoadJournal(JournalWithRecordsAt(3)));
  const QString script = screen_.Script("checking-bank.csx");
  // The stored link differs from the form's in the letter case of both the bank id and the
  // account, so the refusal below shows that both are compared ignoring case.
  screen_.StoreLinks({MakeLink("Checking-Bank", QStringLiteral("assets:checking"), script)});
  Load();
  // Each call starts the form afresh, so a form left open by a refused save does not leak into the
  // next one.
  const auto add = [&](const QString& account) {
    Vm().StartAddAccount();
    Vm().OnBankAdded(ScriptInfo{"checking-bank", "Checking Bank", "Custom script", script});
    Vm().SetFormQuintavelAccount(account);
    WaitFor(Vm().SaveFormAsync());
  };

  add(QStringLiteral("Assets:Checking"));
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("This bank is already linked to this account"));
  EXPECT_TRUE(Vm().IsFormOpen());
  EXPECT_EQ(screen_.RowCount(), 1);

  add(QStringLiteral(" Assets:Checking"));
  EXPECT_EQ(Vm().ErrorMessage(), std::nullopt);
  EXPECT_FALSE(Vm().IsFormOpen());
  ASSERT_EQ(screen_.RowCount(), 2);
  EXPECT_EQ(screen_.Row(1)->QuintavelAccount(), QStringLiteral("Assets:Checking"));
  EXPECT_TRUE(screen_.Row(1)->IsSelected());
  // An empty account is stored as no account at all, and two such links of the same bank may stand
  // side by side.
  add(QString());
  add(QString());
  EXPECT_EQ(screen_.RowCount(), 4) << "links without an account are never refused";
  const std::vector<Link> stored = screen_.StoredLinks();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[1].QuintavelAccount, QStringLiteral("Assets:Checking"));
  EXPECT_EQ(stored[2].QuintavelAccount, std::nullopt);
}

TEST_F(HarrowmintViewModelTest, ALoginIsStoredOnlyWithBothFieldsAndThePasswordOnStandardInput) {
  screen_.InstallTool();
  ASSERT_TRUE(screen_.LoadJournal(JournalWithRecordsAt(3)));
  const QString script = screen_.Script("my-bank.csx");
  Load();
  Vm().StartAddAccount();
  Vm().OnBankAdded(ScriptInfo{"my-bank", "My Bank", "Custom script", script});
  Vm().SetFormQuintavelAccount(QStringLiteral("Assets:Ally"));
  Vm().SetFormUsername(QStringLiteral("robin"));
  // A password of blanks counts as missing. The link itself is still saved, but the tool gets no
  // login to store.
  Vm().SetFormPassword(QStringLiteral("  "));
  WaitFor(Vm().SaveFormAsync());
  ASSERT_EQ(screen_.RowCount(), 1);
  EXPECT_FALSE(screen_.Row(0)->HasCredentials());
  EXPECT_TRUE(screen_.CallsStartingWith("[credential][add]").isEmpty());

  // The form takes over the row's values, so the bank's display name is already in the search
  // field.
  Vm().EditAccount(screen_.Row(0));
  EXPECT_EQ(Vm().FormTitle(), "Edit Bank Account");
  EXPECT_EQ(Vm().BankSearchText(), "My Bank");
  Vm().SetFormUsername(QStringLiteral("robin"));
  Vm().SetFormPassword(QStringLiteral("s3cret pass"));
  WaitFor(Vm().SaveFormAsync());
  EXPECT_TRUE(screen_.Row(0)->HasCredentials());
  EXPECT_EQ(Vm().SuccessMessage(), QStringLiteral("Account Assets:Ally saved"));
  // The call log holds the arguments of the tool. The bank id and the user name appear there, the
  // password must not, because other processes can read a command line.
  const QStringList calls = screen_.CallsStartingWith("[credential]");
  EXPECT_TRUE(calls.contains("[credential][add][my-bank][-u][robin]"))
      << calls.join(' ').toStdString();
  EXPECT_FALSE(screen_.Calls().join(' ').contains("s3cret")) << "never among the arguments";

  // Editing again with empty fields keeps the login.
  Vm().EditAccount(screen_.Row(0));
  EXPECT_TRUE(Vm().HasExistingCredentials());
  EXPECT_EQ(Vm().FormUsernamePlaceholder(), "(unchanged)");
  // Emptied so that the check below sees the calls of this save alone and not the earlier add.
  screen_.ClearCalls();
  WaitFor(Vm().SaveFormAsync());
  EXPECT_TRUE(screen_.Row(0)->HasCredentials());
  EXPECT_TRUE(screen_.CallsStartingWith("[credential]").isEmpty());

  // A new visit rebuilds the rows; an open edit follows its link.
  Vm().EditAccount(screen_.Row(0));
  Load();
  // Compared with the row as fetched after the load. A row pointer kept from before the load must
  // not be used here.
  EXPECT_EQ(Vm().EditingAccount(), screen_.Row(0));
  EXPECT_EQ(Vm().FormTitle(), "Edit Bank Account");
}

TEST_F(HarrowmintViewModelTest, AnEditTakesTheScriptsIdUnlessOnlyItsLetterCaseDiffers) {
  screen_.InstallTool();
  ASSERT_TRUE(screen_.LoadJournal(JournalWithRecordsAt(3)));
  const QString script = screen_.Script("ally.csx");
  screen_.StoreLinks({MakeLink("Ally", std::nullopt, script)});
  Load();
  // Every pass opens the first row for editing and picks the script again under the given id; the
  // script path stays the same, so the id is the one thing that varies.
  const auto edit_with = [&](const QString& id) {
    Vm().EditAccount(screen_.Row(0));
    Vm().OnBankAdded(ScriptInfo{id, id, "Custom script", script});
    WaitFor(Vm().SaveFormAsync());
  };

  // "ALLY" and "Ally" name the same bank, so the stored spelling is kept.
  edit_with(QStringLiteral("ALLY"));
  EXPECT_EQ(screen_.Row(0)->Id(), "Ally");
  EXPECT_EQ(Vm().SuccessMessage(), QStringLiteral("Account Ally saved")) << "no account: the id";
  // A really different id replaces the old one, both in the row and in the stored configuration.
  edit_with(QStringLiteral("ally-2"));
  EXPECT_EQ(screen_.Row(0)->Id(), "ally-2");
  EXPECT_EQ(screen_.StoredLinks().front().SourceAccountKey, "ally-2");
}

TEST_F(HarrowmintViewModelTest, ClearingALoginClearsItForEveryLinkOfTheBank) {
  screen_.InstallTool();
  ASSERT_TRUE(screen_.LoadJournal(JournalWithRecordsAt(3)));
  // Two links share one bank id, and the login belongs to the bank and not to the link.
  screen_.StoreLinks({MakeLink("ally", QStringLiteral("Assets:Ally"), "/s/ally.csx"),
                      MakeLink("ally", QStringLiteral("Assets:Savings"), "/s/ally.csx")});
  screen_.Env("STANDIN_CREDENTIALS", R"({"credentials": [{"bankId": "ally"}]})");
  Load();
  ASSERT_TRUE(WaitUntil([&] { return screen_.Row(1)->HasCredentials(); }));
  WaitFor(Vm().ClearCredentialsAsync());  // not editing: nothing
  EXPECT_TRUE(screen_.CallsStartingWith("[credential][remove]").isEmpty());

  Vm().EditAccount(screen_.Row(0));
  WaitFor(Vm().ClearCredentialsAsync());
  // The two calls do not stand for the two links: removing the single last link of a bank, as in
  // the removal test further down, also gives two.
  EXPECT_EQ(screen_.CallsStartingWith("[credential][remove]"),
            QStringList({"[credential][remove][ally]", "[credential][remove][ally]"}));
  EXPECT_FALSE(Vm().HasExistingCredentials());
  EXPECT_FALSE(screen_.Row(0)->HasCredentials());
  EXPECT_FALSE(screen_.Row(1)->HasCredentials());
  EXPECT_EQ(Vm().SuccessMessage(), QStringLiteral("Saved credentials cleared"));
}

TEST_F(HarrowmintViewModelTest, AConfigurationThatCannotBeSavedIsShownNotAnnouncedAsSaved) {
  screen_.InstallTool();
  Load();  // no journal: the configuration file has nowhere to go
  const QString script = screen_.Script("ally.csx");
  Vm().StartAddAccount();
  Vm().OnBankAdded(ScriptInfo{"ally", "Ally", "Custom script", script});
  Vm().SetFormQuintavelAccount(QStringLiteral("Assets:Ally"));
  // The link is stored before it gets a row. When storing fails, the list stays as it was and the
  // form stays open, so that the input is not lost.
  WaitFor(Vm().SaveFormAsync());

  ASSERT_TRUE(Vm().ErrorMessage());
  EXPECT_TRUE(Vm().ErrorMessage()->startsWith("Failed to save account: "))
      << Vm().ErrorMessage()->toStdString();
  EXPECT_EQ(Vm().SuccessMessage(), std::nullopt);
  EXPECT_TRUE(Vm().IsFormOpen());
  EXPECT_EQ(screen_.RowCount(), 0) << "a link that was not stored is not listed";
}

TEST_F(HarrowmintViewModelTest, ABankLoginGoesOnlyWithTheBanksLastLink) {
  screen_.InstallTool();
  ASSERT_TRUE(screen_.LoadJournal(JournalWithRecordsAt(3)));
  // "ally" and "ALLY" count as one bank here, although their links are separate.
  screen_.StoreLinks({MakeLink("ally", QStringLiteral("Assets:Ally"), "/s/ally.csx"),
                      MakeLink("ALLY", QStringLiteral("Assets:Savings"), "/s/ally.csx"),
                      MakeLink("chase", QStringLiteral("Assets:Chase"), "/s/chase.csx")});
  Load();
  screen_.ClearCalls();

  // Arming B disarms A; the second click on B removes it.
  WaitFor(Vm().RemoveAccountAsync(screen_.Row(2)));
  WaitFor(Vm().RemoveAccountAsync(screen_.Row(0)));
  EXPECT_FALSE(screen_.Row(2)->IsRemoveArmed());
  EXPECT_TRUE(screen_.Row(0)->IsRemoveArmed());
  WaitFor(Vm().RemoveAccountAsync(screen_.Row(0)));
  // The removed row was the first, so the others move up: "ALLY" is now row 0 and chase is row 1.
  ASSERT_EQ(screen_.RowCount(), 2);
  EXPECT_EQ(screen_.StoredLinks().size(), 2u);
  EXPECT_TRUE(screen_.CallsStartingWith("[credential][remove]").isEmpty())
      << "the savings link of the same bank still logs in with it";

  // This is the bank's last link, so its login goes too. The id is passed to the tool in the
  // spelling of the link that is removed.
  ArmAndRemove(screen_.Row(0));
  EXPECT_EQ(screen_.CallsStartingWith("[credential][remove]"),
            QStringList({"[credential][remove][ALLY]", "[credential][remove][ALLY]"}));
  ASSERT_EQ(screen_.RowCount(), 1);
  EXPECT_EQ(screen_.StoredLinks().front().SourceAccountKey, "chase");
}

TEST_F(HarrowmintViewModelTest, ALinkThatCannotBeRemovedFromTheConfigurationStaysWithItsLogin) {
  screen_.InstallTool();
  ASSERT_TRUE(screen_.LoadJournal(JournalWithRecordsAt(3)));
  screen_.StoreLinks({MakeLink("ally", QStringLiteral("Assets:Ally"), "/s/ally.csx")});
  Load();
  // A configuration file that no longer reads is not overwritten.
  const QString config = QFileInfo(screen_.MainPath()).absolutePath() + "/quintavel.json";
  // Broken after the load, so the row is already shown and it is the removal that meets the
  // unreadable file.
  HarrowmintScreen::WriteFile(config, "{ not json");
  screen_.ClearCalls();

  ArmAndRemove(screen_.Row(0));

  ASSERT_TRUE(Vm().ErrorMessage());
  EXPECT_TRUE(Vm().ErrorMessage()->startsWith("Failed to remove account: "));
  ASSERT_EQ(screen_.RowCount(), 1);
  EXPECT_EQ(screen_.Row(0)->Id(), "ally");
  // The login may go only after the link is out of the configuration; in the other order a failure
  // would leave a link that can no longer log in.
  EXPECT_TRUE(screen_.CallsStartingWith("[credential][remove]").isEmpty());
}

class HarrowmintSyncTest : public HarrowmintViewModelTest {
 protected:
  void SetUp() override {
    screen_.InstallTool();
    // With the records 20 days back, the load sets the start of the date range to 20 days ago,
    // which is later than the 30-day limit.
    ASSERT_TRUE(screen_.LoadJournal(JournalWithRecordsAt(20)));
    ally_ = screen_.Script("ally.csx");
    chase_ = screen_.Script("chase.csx");
    citi_ = screen_.Script("citi.csx");
    screen_.StoreLinks({MakeLink("ally", QStringLiteral("Assets:Ally"), ally_),
                        MakeLink("chase", QStringLiteral("Assets:Chase"), chase_),
                        MakeLink("citi", QStringLiteral("Assets:Citi"), citi_)});
  }
  // Shows the screen with ally and chase selected. The stand-in's variables are all set before:
  // the load starts the login listing, and the environment must not change while a child
  // process starts.
  void Start() {
    Load();
    // With three links the load selects none, so two are ticked by hand. The third, citi, stays
    // out and serves as the unselected bank.
    screen_.Row(0)->SetIsSelected(true);
    screen_.Row(1)->SetIsSelected(true);
  }
  // Next on every account, then Apply on the last.
  void ApplyReview() {
    ImportReviewViewModel* review = Vm().ReviewViewModel();
    ASSERT_NE(review, nullptr);
    // One step for each account: with two accounts the first step moves to the second account and
    // the second step applies the import.
    for (std::size_t i = 0; i < review->Accounts().size(); ++i) {
      WaitFor(review->NextOrApplyAsync());
    }
  }

  QString ally_, chase_, citi_;
};

TEST_F(HarrowmintSyncTest, SelectedLinksRunOnceAndEachGetsItsReviewAccount) {
  // The file names are mere numbers, so rows can be assigned only by the bank named inside. Its
  // spelling differs from the link ids on purpose of the comparison: "ALLY" has to reach the link
  // "ally".
  screen_.RunOutputFile("1.json", BankFile("ALLY", 2, "Ally "));
  screen_.RunOutputFile("2.json", BankFile("Chase", 1, "Chase "));
  screen_.RunOutputFile("3.json", BankFile("citi", 1, "Citi "));
  screen_.Env("STANDIN_RUN_OUTPUT", "Logging in\\nDone\\n");
  screen_.ClearCalls();

  Start();
  Sync();

  const QStringList runs = screen_.CallsStartingWith("[run]");
  ASSERT_EQ(runs.size(), 1) << "one run for every selected link";
  // The scripts are passed in row order, ahead of the options.
  EXPECT_TRUE(runs[0].startsWith("[run][" + ally_ + "][" + chase_ + "][--outdir]"))
      << runs[0].toStdString();
  EXPECT_EQ(Vm().ErrorMessage(), std::nullopt);
  EXPECT_EQ(Vm().SyncOutput(), QStringLiteral("Logging in\nDone"));
  ASSERT_TRUE(Vm().IsReviewOpen());
  ImportReviewViewModel* review = Vm().ReviewViewModel();
  ASSERT_EQ(review->Accounts().size(), 2u) << "citi was not selected";
  EXPECT_EQ(review->Accounts()[0].AccountPath, "Assets:Ally");
  EXPECT_EQ(review->Accounts()[0].BankRecords->size(), 2u) << "ids match ignoring case";
  EXPECT_EQ(review->Accounts()[1].AccountPath, "Assets:Chase");
  EXPECT_EQ(review->Accounts()[1].BankRecords->size(), 1u);
  EXPECT_EQ(review->Accounts()[0].FilterStartDate, QDate::currentDate().addDays(-20));
  EXPECT_EQ(review->Accounts()[0].FilterEndDate, QDate::currentDate());
  EXPECT_EQ(review->Accounts()[0].FuzzyMatchDays, 3);
  QStringList tabs;
  for (const RawDataTab& tab : review->RawDataTabs()) tabs.append(tab.Name);
  // The tabs follow the files and keep the bank's spelling from each file; the console output
  // comes last. A bank that was not selected gets a tab too, although it gets no review account.
  EXPECT_EQ(tabs, QStringList({"ALLY", "Chase", "citi", "Console"}));
  EXPECT_TRUE(review->RawDataTabs()[0].Content.contains("Ally 1"));
  EXPECT_EQ(review->RawDataTabs()[3].Content, "Logging in\nDone");
  EXPECT_EQ(review->WarningMessage(), QString());

  // Applying writes the records to the journal, closes the review and shows the register. The
  // commit and the history entry carry the same text.
  ApplyReview();

  EXPECT_FALSE(Vm().IsReviewOpen());
  EXPECT_EQ(Vm().SuccessMessage(),
            QStringLiteral("Reviewed and imported records from 2 account(s)."));
  EXPECT_EQ(screen_.RegisterShown(), 1);
  EXPECT_TRUE(screen_.JournalText().contains("Chase 0"));
  EXPECT_EQ(screen_.Commits().last(), "Import from Harrowmint");
  EXPECT_EQ(screen_.History().last(), "Import from Harrowmint");
}

TEST_F(HarrowmintSyncTest, WithoutDateBoundsTheReviewIsNotFiltered) {
  screen_.RunOutputFile("1.json", BankFile("ally", 1, "Ally "));
  Start();
  // Set after Start, because the load switches both bounds on.
  Vm().SetIgnoreBeforeEnabled(false);
  Vm().SetIgnoreAfterEnabled(false);
  Sync();
  ASSERT_TRUE(Vm().IsReviewOpen());
  EXPECT_EQ(Vm().ReviewViewModel()->Accounts()[0].FilterStartDate, std::nullopt);
  EXPECT_EQ(Vm().ReviewViewModel()->Accounts()[0].FilterEndDate, std::nullopt);
}

TEST_F(HarrowmintSyncTest, AFailedApplyKeepsTheReviewOpenAndAnnouncesNothing) {
  screen_.RunOutputFile("1.json", BankFile("ally", 1, "Ally "));
  Start();
  Sync();
  ASSERT_TRUE(Vm().IsReviewOpen());
  // The journal file becomes a folder: the import cannot be written.
  const QByteArray before = screen_.JournalText();
  // The file has to be removed first, since a folder cannot be made where a file exists. The inner
  // folder keeps the new one from being empty, so it cannot simply be replaced.
  ASSERT_TRUE(QFile::remove(screen_.MainPath()));
  ASSERT_TRUE(QDir().mkpath(screen_.MainPath() + "/x"));
  // Taken before the attempt, because setting up the journal may already have made commits.
  const qsizetype commits = screen_.Commits().size();

  ApplyReview();

  EXPECT_TRUE(Vm().IsReviewOpen());
  EXPECT_FALSE(Vm().ReviewViewModel()->ErrorMessage().isEmpty());
  EXPECT_EQ(Vm().SuccessMessage(), std::nullopt);
  EXPECT_EQ(screen_.RegisterShown(), 0);
  EXPECT_EQ(screen_.Commits().size(), commits);
  EXPECT_FALSE(before.isEmpty());
}

TEST_F(HarrowmintSyncTest, RowsOfOtherBanksOnlyLeaveNothingToReview) {
  // Rows come only for citi, which is not selected. The message counts the two selected accounts,
  // not the banks that delivered rows.
  screen_.RunOutputFile("1.json", BankFile("citi", 2, "Citi "));
  Start();
  Sync();
  EXPECT_FALSE(Vm().IsReviewOpen());
  EXPECT_EQ(Vm().SuccessMessage(),
            QStringLiteral("No new transactions to review from 2 account(s)."));
}

TEST_F(HarrowmintSyncTest, ARunWithoutRowsShowsTheToolsErrorAndOutput) {
  // A failing exit code and no output file: with no rows to review, the run ends as an error.
  screen_.Env("STANDIN_RUN_EXIT", "3");
  screen_.Env("STANDIN_RUN_OUTPUT", "   \\n");
  Start();
  Sync();
  ASSERT_TRUE(Vm().ErrorMessage());
  EXPECT_FALSE(Vm().ErrorMessage()->contains("\n\n")) << "blank output adds nothing";
  EXPECT_FALSE(Vm().IsReviewOpen());

  // The next sync replaces the old error with its own, and it stops before running anything
  // because no row is ticked.
  Vm().UnselectAllAccounts();
  Sync();
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Please select at least one account to sync."));
}

TEST_F(HarrowmintSyncTest, APartialFailureReviewsWhatCameAndBackShowsTheOutput) {
  screen_.RunOutputFile("1.json", BankFile("ally", 1, "Ally "));
  // The exit code reports a failure although one file arrived. Rows decide whether the review
  // opens; the failure adds the error and the warning beside it.
  screen_.Env("STANDIN_RUN_EXIT", "1");
  screen_.Env("STANDIN_RUN_OUTPUT", "chase: login failed\\n");
  Start();
  Sync();
  ASSERT_TRUE(Vm().IsReviewOpen());
  EXPECT_TRUE(Vm().ErrorMessage());
  EXPECT_TRUE(Vm().IsSyncOutputVisible());
  EXPECT_EQ(Vm().ReviewViewModel()->WarningMessage(),
            QStringLiteral("Some banks failed to import. Only the accounts that succeeded are "
                           "shown here. For details, press Back and inspect the output."));
  // Going back closes the review but keeps the output, which is where the warning sends the user.
  Vm().ReviewViewModel()->GoBack();
  EXPECT_FALSE(Vm().IsReviewOpen());
  EXPECT_TRUE(Vm().SyncOutput()->contains("chase: login failed"));
}

TEST_F(HarrowmintSyncTest, OutputStreamsWhileTheToolRunsAndCancelStopsItsProcessTree) {
  const QString pids_file = screen_.Path("run-pids");
  screen_.Env("STANDIN_RUN_OUTPUT", "Logging in\\n");
  screen_.Env("STANDIN_RUN_HANG", pids_file);
  Start();
  // Started through the command instead of Sync(), which waits for the end of the run and would
  // not return while the tool hangs.
  Vm().SyncSelectedCommand()->Execute();

  ASSERT_TRUE(WaitUntil([&] { return Vm().SyncOutput() == QStringLiteral("Logging in"); }))
      << "the line shows while the tool still runs";
  // The ids must be on disk before the cancel, or there would be nothing to check the processes
  // by.
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(pids_file); }));
  EXPECT_TRUE(Vm().IsSyncing());
  EXPECT_TRUE(Vm().SyncingOperation()->contains("2 account(s)"));
  EXPECT_FALSE(Vm().SyncSelectedCommand()->CanExecute()) << "one run at a time";
  QFile file(pids_file);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList pids = QString::fromUtf8(file.readAll()).simplified().split(u' ');
  // Two ids, so the check covers a child process as well as the tool itself.
  ASSERT_EQ(pids.size(), 2);

  Vm().CancelSyncCommand()->Execute();

  // Stopping a whole process tree may take a while, hence the longer time limit.
  ASSERT_TRUE(WaitUntil([&] { return !Vm().SyncSelectedCommand()->IsRunning(); },
                        std::chrono::seconds(30)));
  // A process is gone when its stat file cannot be opened or when its state is Z, a process that
  // has ended but has not been collected by its parent. The state follows the last closing
  // bracket, because the process name before it may contain brackets itself: in "123 (sh) Z" the
  // bracket is at 7 and the state at 9.
  const auto gone = [](const QString& pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text[close + 2] == 'Z';
  };
  EXPECT_TRUE(WaitUntil([&] { return gone(pids[0]) && gone(pids[1]); }));
  EXPECT_FALSE(Vm().IsSyncing());
  EXPECT_TRUE(Vm().ErrorMessage()) << "a cancelled run without rows ends as a failed one";
  EXPECT_FALSE(Vm().IsReviewOpen());
}

TEST_F(HarrowmintSyncTest, ManyLinesAreShownInBatchesNotOneByOne) {
  QString lines;
  for (int i = 0; i < 3000; ++i) lines += QStringLiteral("line %1\\n").arg(i);
  screen_.Env("STANDIN_RUN_OUTPUT", lines);
  Start();
  // Created after Start, so that only changes during the sync are counted.
  QSignalSpy changes(&Vm(), &HarrowmintViewModel::syncOutputChanged);
  Sync();
  ASSERT_TRUE(Vm().SyncOutput());
  // Batching must not lose the tail: the last line has to be there once the run is over.
  EXPECT_TRUE(Vm().SyncOutput()->endsWith("line 2999"));
  // One signal for each line would give about 3000; the limit is a tenth of that, which leaves
  // room for slow machines.
  EXPECT_LT(changes.count(), 300) << "lines are gathered per frame";
}

}  // namespace harrowmint_view_model_test
}  // namespace quintavel::testing
