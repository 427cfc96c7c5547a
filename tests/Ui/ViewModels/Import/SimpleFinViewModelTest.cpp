#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QLocale>
#include <QMetaProperty>
#include <QProcess>
#include <memory>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Support/QtMessageCapture.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/SimpleFinScreen.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::testing {
namespace simple_fin_view_model_test {

using review_fixtures::ScopedLocale;

constexpr char kJournal[] =
    "account Assets:Checking\n"
    "account Liabilities:Visa\n"
    "account Expenses:Food\n"
    "account Income:Salary\n"
    "\n"
    "2024-03-01 Opening\n"
    "    Assets:Checking    $100.00\n"
    "    Income:Salary\n"
    "\n"
    "2024-03-12 Grocer\n"
    "    Assets:Checking    $-12.50\n"
    "    Expenses:Food\n";

// Three accounts: a checking account with a grocery bill inside the window, one on the 25th
// (beyond the fetch window's end) and one on the 8th (fetched, but before the window); a card
// without transactions; a euro account.
QByteArray Bridge() {
  const auto posted = [](int day) { return QString::number(NoonUtc(QDate(2024, 3, day))); };
  return QString::fromUtf8(R"j({"errors": [], "accounts": [
    {"id": "A1", "name": "Checking: Main", "org": {"name": "First Bank (US)"}, "balance": "500.00",
     "currency": "USD", "transactions": [
       {"id": "t1", "posted": %1, "amount": "-12.50", "description": "GROCER 123", "payee": "Grocer"},
       {"id": "t2", "posted": %2, "amount": "-99.00", "description": "LATE"},
       {"id": "t3", "posted": %3, "amount": "-5.00", "description": "EARLY"}]},
    {"id": "A2", "name": "Card", "org": {"name": "First Bank"}, "balance": "-45.10",
     "currency": "USD", "transactions": []},
    {"id": "A3", "name": "Euro Savings", "org": {"name": "()"}, "balance": "100.00",
     "currency": "EUR", "transactions": [
       {"id": "t4", "posted": %4, "amount": "-20.00", "description": "CAFE PARIS"}]}]})j")
      .arg(posted(12), posted(25), posted(8), posted(15))
      .toUtf8();
}

class SimpleFinViewModelTest : public ::testing::Test {
 protected:
  explicit SimpleFinViewModelTest(bool with_git = false) {
    EXPECT_TRUE(screen_.Load(kJournal, with_git));
    screen_.SetBridge(Bridge());
  }

  SimpleFinViewModel& Page() { return *screen_.simplefin; }
  void Connect() {
    WaitFor(Page().LoadForImportAsync());
    Page().SetSetupToken(screen_.SetupToken());
    WaitFor(Page().ClaimTokenAsync());
  }
  // Every text the page shows or binds, row properties included.
  QStringList BoundTexts() {
    QStringList texts;
    const auto add = [&texts](const QObject* object) {
      const QMetaObject* meta = object->metaObject();
      for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        texts.append(meta->property(i).read(object).toString());
      }
    };
    add(&Page());
    for (const SimpleFinAccountViewModel* row : Page().Accounts().Typed()) add(row);
    return texts;
  }

  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  WebImportScreen screen_;
};

class SimpleFinWithGitTest : public SimpleFinViewModelTest {
 protected:
  SimpleFinWithGitTest() : SimpleFinViewModelTest(true) {}
};

TEST_F(SimpleFinViewModelTest, AFirstVisitShowsTheSetupFormAndAStoredEmptyUrlCountsAsNone) {
  WaitFor(Page().LoadForImportAsync());
  EXPECT_TRUE(Page().IsSetupMode());
  screen_.secrets->values[ISimpleFinService::kAccessUrlSecretKey] = QString();
  WaitFor(Page().LoadForImportAsync());
  EXPECT_TRUE(Page().IsSetupMode());
  EXPECT_EQ(screen_.server.RequestCount(), 0);
  EXPECT_FALSE(Page().IsLoading());
  // The journal's transferable accounts are offered, assets first.
  EXPECT_EQ(Page().AvailableAccountNames(), QStringList({"Assets:Checking", "Liabilities:Visa"}));

  Page().SetSetupToken(QStringLiteral("   "));
  WaitFor(Page().ClaimTokenAsync());
  EXPECT_EQ(Page().ErrorMessageText(), "Please enter a setup token.");
  // A token that does not decode keeps its text for correcting.
  Page().SetSetupToken(QStringLiteral("not a token"));
  WaitFor(Page().ClaimTokenAsync());
  EXPECT_EQ(Page().ErrorMessageText(), "Invalid setup token: could not decode");
  EXPECT_EQ(Page().SetupToken(), "not a token");
  EXPECT_TRUE(Page().IsSetupMode());
}

TEST_F(SimpleFinViewModelTest, ClaimingKeepsTheAccessUrlInTheSecretStoreOnlyAndSuggestsAccounts) {
  ScopedQtMessageCapture messages;
  Connect();
  ASSERT_FALSE(Page().IsSetupMode()) << Page().ErrorMessageText().toStdString();
  EXPECT_EQ(screen_.secrets->values[ISimpleFinService::kAccessUrlSecretKey], screen_.AccessUrl());
  EXPECT_TRUE(Page().SetupToken().isEmpty());

  ASSERT_EQ(Page().Accounts().rowCount(), 3);
  const SimpleFinAccountViewModel* checking = Page().Accounts().At(0);
  const SimpleFinAccountViewModel* card = Page().Accounts().At(1);
  const SimpleFinAccountViewModel* euro = Page().Accounts().At(2);
  EXPECT_EQ(checking->DisplayName(), "Checking: Main (First Bank (US))");
  EXPECT_EQ(checking->QuintavelAccount(), "Assets:First Bank US:Checking- Main");
  EXPECT_EQ(card->QuintavelAccount(), "Liabilities:First Bank:Card");
  EXPECT_EQ(euro->QuintavelAccount(), "Assets:Unknown:Euro Savings");
  EXPECT_EQ(card->BalanceText(), "-45.10");
  EXPECT_FALSE(checking->HasCurrencyMismatch());
  EXPECT_TRUE(euro->HasCurrencyMismatch());
  EXPECT_TRUE(checking->IsNew());
  EXPECT_TRUE(Page().HasEnabledAccounts());
  // Suggestions filled in by a refresh are not unsaved edits; an edit is, a tick is not.
  EXPECT_FALSE(Page().HasUnsavedMappings());
  Page().Accounts().At(0)->SetIsEnabled(false);
  EXPECT_FALSE(Page().HasUnsavedMappings());
  Page().Accounts().At(0)->SetQuintavelAccount(QStringLiteral("assets:checking"));
  EXPECT_TRUE(Page().HasUnsavedMappings());
  // Existing names are compared ignoring letter case.
  EXPECT_FALSE(Page().Accounts().At(0)->IsNew());

  // The URL's credentials are in no property, no message and no file of the journal folder or
  // the settings.
  WaitFor(Page().SaveMappingsAsync());
  EXPECT_EQ(Page().SuccessMessageText(), "Account mappings saved.");
  for (const QString& text : BoundTexts()) {
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret"))) << text.toStdString();
  }
  for (const QString& message : messages.Messages()) {
    EXPECT_FALSE(message.contains(QStringLiteral("s3cret"))) << message.toStdString();
  }
  for (const QString& root : {screen_.folder.path(), screen_.app_folder.path()}) {
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_FALSE(file.readAll().contains("s3cret")) << file.fileName().toStdString();
    }
  }
  EXPECT_TRUE(screen_.Read(QStringLiteral("quintavel.json")).contains("assets:checking"));
}

TEST_F(SimpleFinViewModelTest, AnAccessUrlTheSecretStoreRefusesIsAnErrorOnThePage) {
  screen_.secrets->writable = false;
  Connect();
  EXPECT_FALSE(Page().IsSetupMode());
  EXPECT_THAT(Page().ErrorMessageText().toStdString(),
              ::testing::HasSubstr("could not be saved in the keychain"));
  EXPECT_FALSE(Page().ErrorMessageText().contains(QStringLiteral("s3cret")));
  // This visit still works with the URL it holds.
  EXPECT_EQ(Page().Accounts().rowCount(), 3);
}

TEST_F(SimpleFinViewModelTest, StoredMapsAreUsedUnchangedAndDisconnectTakesTwoPresses) {
  WaitFor(screen_.config->SaveAccountMapsAsync<AccountMap::SimpleFin>(
      {AccountMap::SimpleFin{.SourceAccountKey = "A2",
                             .DisplayName = "Card (First Bank)",
                             .QuintavelAccount = "Liabilities:Visa",
                             .IsEnabled = false},
       AccountMap::SimpleFin{.SourceAccountKey = "Gone", .DisplayName = "Closed account"}}));
  WaitFor(screen_.config->SaveAccountMapsAsync<AccountMap::Hledger>({AccountMap::Hledger{
      .SourceAccountKey = "assets:bank", .QuintavelAccount = "Assets:Checking"}}));
  screen_.secrets->values[ISimpleFinService::kAccessUrlSecretKey] = screen_.AccessUrl();
  WaitFor(Page().LoadForImportAsync());
  ASSERT_FALSE(Page().IsSetupMode());
  ASSERT_EQ(Page().Accounts().rowCount(), 3);
  EXPECT_EQ(Page().Accounts().At(1)->QuintavelAccount(), "Liabilities:Visa");
  EXPECT_FALSE(Page().Accounts().At(1)->IsEnabled());
  EXPECT_FALSE(Page().Accounts().At(1)->IsNew());

  // Unselect all disables the import; select all brings every row back.
  Page().UnselectAllAccounts();
  EXPECT_FALSE(Page().HasEnabledAccounts());
  WaitFor(Page().SyncSelectedAsync());
  EXPECT_EQ(Page().ErrorMessageText(), "Please enable at least one account to sync.");
  Page().SelectAllAccounts();
  EXPECT_TRUE(Page().HasEnabledAccounts());

  WaitFor(Page().DisconnectAsync());
  EXPECT_TRUE(Page().IsDisconnectArmed());
  EXPECT_FALSE(Page().IsSetupMode());
  // A press elsewhere (the view sets this) disarms; the next press only arms again.
  Page().SetIsDisconnectArmed(false);
  WaitFor(Page().DisconnectAsync());
  EXPECT_FALSE(Page().IsSetupMode());
  WaitFor(Page().DisconnectAsync());
  EXPECT_TRUE(Page().IsSetupMode());
  EXPECT_FALSE(Page().IsDisconnectArmed());
  EXPECT_EQ(Page().Accounts().rowCount(), 0);
  EXPECT_EQ(screen_.secrets->values[ISimpleFinService::kAccessUrlSecretKey], QString());
  EXPECT_TRUE(WaitFor(screen_.config->LoadAccountMapsAsync<AccountMap::SimpleFin>()).empty());
  EXPECT_EQ(WaitFor(screen_.config->LoadAccountMapsAsync<AccountMap::Hledger>()).size(), 1u);
  WaitFor(Page().LoadForImportAsync());
  EXPECT_TRUE(Page().IsSetupMode());
}

TEST_F(SimpleFinWithGitTest, AWindowIsFetchedWithItsMarginTrimmedReviewedAndCommitted) {
  Connect();
  ASSERT_FALSE(Page().IsSetupMode()) << Page().ErrorMessageText().toStdString();
  ASSERT_EQ(screen_.secrets->values[ISimpleFinService::kAccessUrlSecretKey], screen_.AccessUrl());
  // The first connected load sets a window ending today; this one is March's.
  WaitFor(Page().LoadForImportAsync());
  ASSERT_FALSE(Page().IsSetupMode()) << Page().ErrorMessageText().toStdString();
  ASSERT_EQ(screen_.secrets->values[ISimpleFinService::kAccessUrlSecretKey], screen_.AccessUrl());
  EXPECT_TRUE(Page().IgnoreBeforeEnabled());
  EXPECT_TRUE(Page().IgnoreAfterEnabled());
  EXPECT_EQ(Page().IgnoreAfterDate(), QDate::currentDate());
  Page().SetIgnoreBeforeDate(QDate(2024, 3, 10));
  Page().SetIgnoreAfterDate(QDate(2024, 3, 20));
  // A reload keeps the user's window.
  WaitFor(Page().LoadForImportAsync());
  EXPECT_EQ(Page().IgnoreBeforeDate(), QDate(2024, 3, 10));
  ASSERT_EQ(Page().Accounts().rowCount(), 3);
  Page().Accounts().At(0)->SetQuintavelAccount(QStringLiteral("Assets:Checking"));
  Page().Accounts().At(2)->SetQuintavelAccount(QStringLiteral("Assets:Euro"));

  WaitFor(Page().SyncSelectedAsync());
  ASSERT_TRUE(Page().IsReviewOpen()) << Page().ErrorMessageText().toStdString() << " / "
                                     << Page().SuccessMessageText().toStdString();
  EXPECT_FALSE(Page().IsLoading());
  // The fetch asks from the 7th, midnight UTC.
  const std::vector<RecordedRequest> fetches = screen_.TransactionRequests();
  ASSERT_EQ(fetches.size(), 1u);
  const QUrlQuery query = fetches[0].Query();
  EXPECT_EQ(query.queryItemValue(QStringLiteral("start-date")).toLongLong(),
            QDateTime(QDate(2024, 3, 7), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
  EXPECT_EQ(query.allQueryItemValues(QStringLiteral("account")), QStringList({"A1", "A2", "A3"}));
  // Every row's map was saved first, the card without transactions too.
  EXPECT_EQ(WaitFor(screen_.config->LoadAccountMapsAsync<AccountMap::SimpleFin>()).size(), 3u);

  ImportReviewViewModel* review = Page().ReviewViewModel();
  ASSERT_NE(review, nullptr);
  ASSERT_EQ(review->Accounts().size(), 2u);
  EXPECT_EQ(review->Accounts()[0].AccountPath, "Assets:Checking");
  EXPECT_EQ(review->Accounts()[1].AccountPath, "Assets:Euro");
  // The 25th is beyond the fetch's end and is gone before the review; the review keeps the
  // unwidened window.
  QStringList memos;
  for (const BankRecord& row : *review->Accounts()[0].BankRecords) memos.append(row.Memo);
  EXPECT_FALSE(memos.contains("LATE"));
  EXPECT_TRUE(memos.contains("GROCER 123"));
  EXPECT_EQ(review->Accounts()[0].FilterStartDate, QDate(2024, 3, 10));
  EXPECT_EQ(review->Accounts()[0].FilterEndDate, QDate(2024, 3, 20));
  const BankRecord& cafe = review->Accounts()[1].BankRecords->front();
  EXPECT_EQ(cafe.SourceCurrency, "EUR");
  EXPECT_EQ(cafe.BankId, "sfin:A3");
  EXPECT_EQ(cafe.Outflow, Decimal::Parse(u"20.00"));
  EXPECT_FALSE(cafe.Inflow.has_value());
  EXPECT_EQ(cafe.Payee, "CAFE PARIS");
  ASSERT_EQ(review->RawDataTabs().size(), 2u);
  EXPECT_EQ(review->RawDataTabs()[1].Name, "Euro Savings (())");
  EXPECT_FALSE(review->RawDataTabs()[1].Content.contains("EUR"));

  for (int account = 0; account < 2; ++account) {
    WaitUntil([review] { return !review->IsBusy(); });
    WaitFor(review->NextOrApplyAsync());
  }
  ASSERT_TRUE(WaitUntil([this] { return !Page().IsReviewOpen(); }))
      << (Page().ReviewViewModel() ? Page().ReviewViewModel()->ErrorMessage().toStdString() : "");
  EXPECT_EQ(Page().SuccessMessageText(), "Reviewed and imported records from 3 account(s).");
  EXPECT_EQ(screen_.records_shown, 1);
  EXPECT_EQ(screen_.changes.last(), "Import from SimpleFIN");
  ASSERT_TRUE(WaitUntil([this] { return screen_.LastCommitSubject() == "Import from SimpleFIN"; }))
      << screen_.LastCommitSubject().toStdString();

  const QByteArray written = screen_.Read(QStringLiteral("main.journal"));
  // The journal's own Grocer record was matched, not imported a second time.
  EXPECT_EQ(written.count("Grocer"), 1) << written.toStdString();
  EXPECT_FALSE(written.contains("LATE")) << written.toStdString();
  // The euro account's row is written in euros, and hledger reads it so.
  QProcess hledger;
  hledger.start(QStringLiteral("hledger"),
                {QStringLiteral("-f"), screen_.Path(QStringLiteral("main.journal")),
                 QStringLiteral("bal"), QStringLiteral("Assets:Euro"), QStringLiteral("-N")});
  ASSERT_TRUE(hledger.waitForFinished(-1));
  ASSERT_EQ(hledger.exitCode(), 0) << hledger.readAllStandardError().toStdString();
  const QString balance = QString::fromUtf8(hledger.readAllStandardOutput());
  EXPECT_TRUE(balance.contains(QStringLiteral("-20.00 EUR")) ||
              balance.contains(QStringLiteral("EUR -20.00")) ||
              balance.contains(QStringLiteral("EUR-20.00")))
      << balance.toStdString() << written.toStdString();
}

TEST_F(SimpleFinViewModelTest, AFailedApplyKeepsTheReviewAndAnnouncesNothing) {
  Connect();
  Page().Accounts().At(0)->SetQuintavelAccount(QStringLiteral("Assets:Checking"));
  Page().UnselectAllAccounts();
  Page().Accounts().At(0)->SetIsEnabled(true);
  Page().SetIgnoreBeforeEnabled(true);
  Page().SetIgnoreAfterEnabled(true);
  Page().SetIgnoreBeforeDate(QDate(2024, 3, 10));
  Page().SetIgnoreAfterDate(QDate(2024, 3, 20));
  WaitFor(Page().SyncSelectedAsync());
  ImportReviewViewModel* review = Page().ReviewViewModel();
  ASSERT_NE(review, nullptr) << Page().ErrorMessageText().toStdString();
  // The matched Grocer record changes on disk behind the journal's back: the write is refused.
  QByteArray text = screen_.Read(QStringLiteral("main.journal"));
  text.replace("2024-03-12 Grocer", "2024-03-12 Grocer and more");
  screen_.Write(QStringLiteral("main.journal"), text);
  const int changes_before = screen_.changes.size();

  WaitUntil([review] { return !review->IsBusy(); });
  WaitFor(review->NextOrApplyAsync());
  EXPECT_TRUE(Page().IsReviewOpen());
  EXPECT_EQ(Page().ReviewViewModel(), review);
  EXPECT_FALSE(review->ErrorMessage().isEmpty());
  EXPECT_FALSE(Page().SuccessMessage().has_value()) << Page().SuccessMessageText().toStdString();
  EXPECT_EQ(screen_.changes.size(), changes_before);
  EXPECT_EQ(screen_.records_shown, 0);

  // Cancelling closes the review and leaves the journal as it is.
  review->GoBack();
  EXPECT_FALSE(Page().IsReviewOpen());
  EXPECT_EQ(Page().ReviewViewModel(), nullptr);
  EXPECT_EQ(screen_.Read(QStringLiteral("main.journal")), text);
}

TEST_F(SimpleFinViewModelTest, NothingToReviewSaysSoAndANewJournalGetsTheRowsOfItsAccounts) {
  Connect();
  Page().SetIgnoreBeforeEnabled(true);
  Page().SetIgnoreBeforeDate(QDate(2025, 1, 10));
  Page().SetIgnoreAfterDate(QDate(2025, 1, 20));
  screen_.SetBridge(R"({"errors": [], "accounts": [{"id": "A1", "transactions": []}]})");
  WaitFor(Page().SyncSelectedAsync());
  EXPECT_EQ(Page().SuccessMessageText(), "No transactions found.");
  EXPECT_FALSE(Page().IsReviewOpen());

  screen_.SetBridge(Bridge());
  std::vector<SimpleFinViewModel::AccountRows> handed;
  WaitFor(Page().LoadForNewJournalAsync(
      [&handed](SimpleFinViewModel::AccountRows rows) -> QCoro::Task<> {
        handed.push_back(std::move(rows));
        co_return;
      }));
  Page().SetIgnoreBeforeEnabled(false);
  Page().SetIgnoreAfterEnabled(false);
  WaitFor(Page().SyncSelectedAsync());
  ASSERT_EQ(handed.size(), 1u);
  // The card has no transactions and is left out; the euro rows carry their currency.
  ASSERT_EQ(handed[0].size(), 2u);
  EXPECT_EQ(handed[0][0].first, "Assets:First Bank US:Checking- Main");
  EXPECT_EQ(handed[0][0].second.size(), 3u);
  EXPECT_EQ(handed[0][1].second.front().SourceCurrency, "EUR");
  EXPECT_EQ(handed[0][0].second.front().SourceCurrency, "");
  EXPECT_FALSE(Page().IsReviewOpen());
  EXPECT_FALSE(screen_.TransactionRequests().back().Query().hasQueryItem("start-date"));

  // Back from the import menu the page is in import mode again.
  WaitFor(Page().LoadForImportAsync());
  EXPECT_FALSE(Page().IsNewJournalMode());
}

TEST(SimpleFinRowsTest, BridgeTransactionsBecomeBankRows) {
  struct Case {
    const char* amount;
    std::optional<QString> payee;
    std::optional<const char*> outflow;
    std::optional<const char*> inflow;
    const char* shown_payee;
  };
  const Case cases[] = {
      {"-12.50", std::nullopt, "12.50", std::nullopt, "desc"},
      {"0.00", QStringLiteral("Payee"), std::nullopt, "0.00", "Payee"},
      {"7", QStringLiteral("Shop"), std::nullopt, "7", "Shop"},
  };
  for (const Case& c : cases) {
    SimpleFinTransaction transaction{.AccountId = "X",
                                     .Date = QDate(2024, 3, 1),
                                     .Amount = Decimal::Parse(QString::fromLatin1(c.amount)),
                                     .Description = "desc",
                                     .Payee = c.payee,
                                     .IsPending = true};
    const BankRecord row = SimpleFinViewModel::ToBankRecord(transaction, QString());
    EXPECT_EQ(row.Payee, c.shown_payee) << c.amount;
    EXPECT_EQ(row.Memo, "desc");
    EXPECT_EQ(row.IsPending, true);
    EXPECT_EQ(row.Outflow.has_value(), c.outflow.has_value()) << c.amount;
    if (c.outflow) {
      EXPECT_EQ(*row.Outflow, Decimal::Parse(QString::fromLatin1(*c.outflow)));
    }
    EXPECT_EQ(row.Inflow.has_value(), c.inflow.has_value()) << c.amount;
    if (c.inflow) {
      EXPECT_EQ(*row.Inflow, Decimal::Parse(QString::fromLatin1(*c.inflow)));
    }
  }
  EXPECT_EQ(SimpleFinViewModel::SanitizeName(QStringLiteral(" (a:b) ")), "a-b");
  EXPECT_EQ(SimpleFinViewModel::SanitizeName(QStringLiteral("()")), "Unknown");
}

}  // namespace simple_fin_view_model_test
}  // namespace quintavel::testing
