#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Domain/Entities/RecordList.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/AccountsScreen.h"
#include "Ui/ViewModels/Accounts/AccountListing.h"

namespace quintavel::testing {
namespace {

constexpr char kHousehold[] = R"(account Assets:Bank
account Assets:apple
account Savings:Emergency  ; type: Asset
account Liabilities:CreditCard:Visa
account Liabilities:Loan
account Tracking:Car
account Expenses:Food
account Income:Salary
account Equity:Opening

2024-01-05 Salary
    Assets:Bank  $1,000.00
    Income:Salary

2024-01-06 Groceries
    Expenses:Food  $40.00
    Liabilities:CreditCard:Visa

2999-01-01 Far future
    Assets:apple  $7.00
    Income:Salary
)";

TEST(AccountsViewModelTest, ListsAssetsLiabilitiesAndTrackingByNameInTheirOwnGroups) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(kHousehold));
  // Culture order puts "apple" before "Bank"; the credit card sits with the liabilities; a
  // declared type wins over the root; income, expense and equity accounts are not listed.
  EXPECT_EQ(screen.Listing(),
            (QStringList{"ASSETS", "  apple", "  Bank", "  Emergency", "LIABILITIES", "  Loan",
                         "  Visa", "TRACKING", "  Car"}));
  EXPECT_FALSE(screen.Vm().IsLoading());
  EXPECT_EQ(screen.Vm().ErrorMessage(), QString());
}

TEST(AccountsViewModelTest, AJournalWithoutBalanceSheetAccountsShowsNoGroup) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load("account Expenses:Food\naccount Income:Salary\n"));
  EXPECT_EQ(screen.Vm().AccountGroups().rowCount(), 0);
  EXPECT_TRUE(screen.Listing().isEmpty());
}

TEST(AccountsViewModelTest, FuturePostingsCountAsRecordsButNotInTheBalance) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(kHousehold));
  AccountRowViewModel* apple = screen.Row("Assets:apple");
  ASSERT_NE(apple, nullptr);
  EXPECT_EQ(apple->BalanceText(), "$0.00");
  EXPECT_EQ(apple->RecordCount(), 1);
  AccountRowViewModel* bank = screen.Row("Assets:Bank");
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->BalanceText(), "$1,000.00");
  EXPECT_EQ(screen.Row("Liabilities:CreditCard:Visa")->BalanceText(), "$-40.00");
  EXPECT_EQ(screen.Group("ASSETS")->TotalBalanceText(), "$1,000.00");
}

TEST(AccountsViewModelTest, BalancesKeepEachCommodityApart) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(R"(2024-01-05 Buy
    Assets:Broker  10 AAPL
    Assets:Broker  $100.00
    Equity:Opening

2024-01-06 Cash
    Assets:Wallet  5.00 EUR
    Equity:Opening
)"));
  EXPECT_EQ(screen.Row("Assets:Broker")->BalanceText(), "$100.00, 10.00 AAPL");
  EXPECT_EQ(screen.Group("ASSETS")->TotalBalanceText(), "$100.00, 10.00 AAPL, 5.00 EUR");
}

TEST(AccountsViewModelTest, AnAccountDeclaredTwiceIsListedOnce) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load("account Assets:Cash\naccount Assets:Cash  ; type: Liability\n"));
  EXPECT_EQ(screen.Listing(), (QStringList{"ASSETS", "  Cash"}));
}

TEST(AccountsViewModelTest, AddingACreditCardAccountDeclaresItUnderTheCardRootWithOneCommit) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load("account Assets:Checking\n"));
  screen.ClearCommits();
  AccountsViewModel& vm = screen.Vm();
  vm.OpenAddAccountCommand()->Execute();
  vm.SetNewAccountName(QStringLiteral("  Bank:Checking "));
  vm.SetNewAccountType(AccountType::CreditCard());
  WaitFor(static_cast<AsyncCommand*>(vm.AddAccountCommand())->ExecuteAsync());

  EXPECT_EQ(screen.History(), QStringList{"Add account: Liabilities:CreditCard:Bank:Checking"});
  EXPECT_TRUE(screen.JournalText().contains("account Liabilities:CreditCard:Bank:Checking"));
  EXPECT_FALSE(vm.IsAddAccountOpen());
  EXPECT_EQ(vm.NewAccountName(), QString());
  EXPECT_EQ(screen.Listing(),
            (QStringList{"ASSETS", "  Checking", "LIABILITIES", "  Bank:Checking"}));
}

TEST(AccountsViewModelTest, AnAddThatCannotBeWrittenAsTypedIsRefusedBeforeAnyWrite) {
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"Checking", "Account 'Assets:Checking' already exists."},
      {"Two  Spaces", "cannot contain two spaces in a row"},
      {"Semi;colon", "cannot contain two spaces in a row, a tab, a semicolon"},
      {"Bank::Checking", "cannot have an empty part"},
      {"Bank : Checking", "cannot have an empty part or blanks"},
  };
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load("account Assets:Checking\n"));
  const QByteArray before = screen.JournalText();
  screen.ClearCommits();
  AccountsViewModel& vm = screen.Vm();
  for (const Case& c : cases) {
    vm.OpenAddAccountCommand()->Execute();
    vm.SetNewAccountName(QString::fromUtf8(c.name));
    WaitFor(static_cast<AsyncCommand*>(vm.AddAccountCommand())->ExecuteAsync());
    EXPECT_TRUE(vm.ErrorMessage().contains(QString::fromUtf8(c.error)))
        << c.name << ": " << vm.ErrorMessage().toStdString();
    EXPECT_TRUE(vm.IsAddAccountOpen()) << c.name;
    EXPECT_EQ(vm.NewAccountName(), QString::fromUtf8(c.name));
  }
  EXPECT_EQ(screen.JournalText(), before);
  EXPECT_TRUE(screen.History().isEmpty());
}

TEST(AccountsViewModelTest, ABlankNameCannotBeAddedAndAddsNothing) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load("account Assets:Checking\n"));
  screen.ClearCommits();
  AccountsViewModel& vm = screen.Vm();
  QSignalSpy can_add(&vm, &AccountsViewModel::canAddAccountChanged);
  vm.OpenAddAccountCommand()->Execute();
  vm.SetNewAccountName(QStringLiteral("   "));
  EXPECT_FALSE(vm.CanAddAccount());
  WaitFor(static_cast<AsyncCommand*>(vm.AddAccountCommand())->ExecuteAsync());
  EXPECT_TRUE(screen.Commits().isEmpty());
  EXPECT_EQ(vm.ErrorMessage(), QString());
  vm.SetNewAccountName(QStringLiteral("x"));
  EXPECT_TRUE(vm.CanAddAccount());
  EXPECT_GE(can_add.count(), 2);
}

TEST(AccountsViewModelTest, ChangingTheTypeMovesTheAccountUnderTheNewRoot) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(R"(account Assets:Visa

2024-01-05 Coffee
    Expenses:Food  $3.00
    Assets:Visa
)"));
  screen.ClearCommits();
  AccountsViewModel& vm = screen.Vm();
  auto* change = static_cast<AsyncCommand*>(vm.ChangeSelectedTypeCommand());

  vm.Select(screen.Row("Assets:Visa"));
  WaitFor(change->ExecuteAsync(static_cast<int>(AccountType::Kind::Asset)));
  EXPECT_TRUE(screen.History().isEmpty()) << "the same type writes nothing";

  WaitFor(change->ExecuteAsync(static_cast<int>(AccountType::Kind::CreditCard)));
  EXPECT_EQ(screen.History(), QStringList{"Change Visa from Asset to CreditCard"});
  const QByteArray text = screen.JournalText();
  EXPECT_TRUE(text.contains("account Liabilities:CreditCard:Visa"));
  EXPECT_TRUE(text.contains("    Liabilities:CreditCard:Visa"));
  EXPECT_FALSE(text.contains("Assets:Visa"));
  ASSERT_NE(screen.Row("Liabilities:CreditCard:Visa"), nullptr);
}

TEST(AccountsViewModelTest, ARenameOrTypeChangeOntoAnExistingAccountIsRefused) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(R"(account Assets:Visa
account Assets:Cash
account Liabilities:CreditCard:Visa
)"));
  const QByteArray before = screen.JournalText();
  screen.ClearCommits();
  AccountsViewModel& vm = screen.Vm();

  vm.Select(screen.Row("Assets:Visa"));
  WaitFor(static_cast<AsyncCommand*>(vm.ChangeSelectedTypeCommand())
              ->ExecuteAsync(static_cast<int>(AccountType::Kind::CreditCard)));
  EXPECT_EQ(vm.ErrorMessage(), "Account 'Liabilities:CreditCard:Visa' already exists.");

  AccountRowViewModel* cash = screen.Row("Assets:Cash");
  cash->SetIsEditing(true);
  cash->SetName(QStringLiteral("Visa"));
  EXPECT_FALSE(WaitFor(cash->CommitNameAsync(QStringLiteral("Visa"))));
  EXPECT_EQ(vm.ErrorMessage(), "Account 'Assets:Visa' already exists.");
  EXPECT_EQ(cash->Name(), "Cash") << "a refused rename brings the old name back";
  EXPECT_FALSE(cash->IsEditing());

  EXPECT_EQ(screen.JournalText(), before);
  EXPECT_TRUE(screen.Commits().isEmpty());
}

TEST(AccountsViewModelTest, RenamingKeepsTheRootAndWritesOnlyAChangedName) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(R"(account Liabilities:CreditCard:Visa

2024-01-05 Coffee
    Expenses:Food  $3.00
    Liabilities:CreditCard:Visa
)"));
  screen.ClearCommits();
  AccountRowViewModel* visa = screen.Row("Liabilities:CreditCard:Visa");
  visa->SetIsEditing(true);
  EXPECT_TRUE(WaitFor(visa->CommitNameAsync(QStringLiteral("Visa"))));
  EXPECT_TRUE(screen.Commits().isEmpty());

  visa = screen.Row("Liabilities:CreditCard:Visa");
  visa->SetIsEditing(true);
  EXPECT_TRUE(WaitFor(visa->CommitNameAsync(QStringLiteral("Amex"))));
  EXPECT_EQ(screen.History(),
            QStringList{QStringLiteral("Rename account: Liabilities:CreditCard:Visa → "
                                       "Liabilities:CreditCard:Amex")});
  EXPECT_FALSE(screen.JournalText().contains("Visa"));
  EXPECT_NE(screen.Row("Liabilities:CreditCard:Amex"), nullptr);
}

TEST(AccountsViewModelTest, TheDeleteBannerCountsTheRecordsTheDeleteRemoves) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(R"(account Assets:Cash
account Assets:Wallet
account Assets:Purse

2024-01-01 One
    Assets:Wallet  $1.00
    Income:Gift

2024-01-02 Two
    Assets:Purse  $1.00
    Income:Gift

2024-01-03 Three
    Assets:Purse  $1.00
    Assets:Purse  $1.00
    Income:Gift

2999-01-04 Later
    Assets:Purse  $1.00
    Income:Gift

2024-01-05 Budget only
    [Assets:Cash]  $1.00
    [Budget:Fun]
)"));
  AccountsViewModel& vm = screen.Vm();
  const std::pair<const char*, const char*> cases[] = {
      {"Assets:Cash", "Delete Cash?"},
      {"Assets:Wallet", "Deleting Wallet will also delete 1 record."},
      {"Assets:Purse", "Deleting Purse will also delete 3 records."},
  };
  for (const auto& [path, text] : cases) {
    vm.Select(screen.Row(QString::fromUtf8(path)));
    vm.DeleteSelectedCommand()->Execute();
    EXPECT_TRUE(vm.ShowDeleteBanner());
    EXPECT_EQ(vm.DeleteBannerText(), QString::fromUtf8(text));
    vm.CancelDeleteCommand()->Execute();
    EXPECT_FALSE(vm.ShowDeleteBanner());
  }

  screen.ClearCommits();
  vm.Select(screen.Row("Assets:Purse"));
  vm.DeleteSelectedCommand()->Execute();
  WaitFor(static_cast<AsyncCommand*>(vm.ConfirmDeleteCommand())->ExecuteAsync());
  EXPECT_FALSE(vm.ShowDeleteBanner());
  EXPECT_EQ(screen.History(), QStringList{"Delete account: Assets:Purse"});
  const QByteArray text = screen.JournalText();
  EXPECT_FALSE(text.contains("Purse"));
  EXPECT_TRUE(text.contains("2024-01-01 One"));
  EXPECT_TRUE(text.contains("Budget only"));
  EXPECT_EQ(screen.Row("Assets:Purse"), nullptr);
}

TEST(AccountsViewModelTest, AGroupSelectionEnablesNoActionAndClearsTheRowHighlight) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(kHousehold));
  AccountsViewModel& vm = screen.Vm();
  EXPECT_FALSE(vm.CanRenameSelected());
  AccountRowViewModel* bank = screen.Row("Assets:Bank");
  QSignalSpy can_delete(&vm, &AccountsViewModel::canDeleteSelectedChanged);
  vm.Select(bank);
  EXPECT_TRUE(bank->IsSelected());
  EXPECT_TRUE(vm.CanRenameSelected() && vm.CanDeleteSelected() && vm.CanViewSelectedRecords());
  AccountGroupViewModel* assets = screen.Group("ASSETS");
  vm.Select(assets);
  EXPECT_FALSE(bank->IsSelected());
  EXPECT_TRUE(assets->IsSelected());
  EXPECT_FALSE(vm.CanRenameSelected() || vm.CanDeleteSelected() || vm.CanViewSelectedRecords());
  EXPECT_EQ(can_delete.count(), 2);

  vm.DeleteSelectedCommand()->Execute();
  vm.RenameSelectedCommand()->Execute();
  WaitFor(static_cast<AsyncCommand*>(vm.ViewSelectedRecordsCommand())->ExecuteAsync());
  EXPECT_FALSE(vm.ShowDeleteBanner());
  EXPECT_FALSE(bank->IsEditing());
  EXPECT_TRUE(screen.Navigations().isEmpty());
}

TEST(AccountsViewModelTest, CollapsingAGroupHidesItsRowsAndKeepsTheSelection) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(kHousehold));
  AccountsViewModel& vm = screen.Vm();
  AccountRowViewModel* bank = screen.Row("Assets:Bank");
  vm.Select(bank);
  screen.Group("ASSETS")->ToggleExpandedCommand()->Execute();
  EXPECT_EQ(screen.Listing(),
            (QStringList{"ASSETS", "LIABILITIES", "  Loan", "  Visa", "TRACKING", "  Car"}));
  EXPECT_EQ(vm.SelectedRow(), bank);
  screen.Group("ASSETS")->ToggleExpandedCommand()->Execute();
  EXPECT_EQ(screen.Listing().size(), 9);
}

TEST(AccountsViewModelTest, ViewingRecordsAsksTheRegisterForTheAccountsDisplayName) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(kHousehold));
  AccountsViewModel& vm = screen.Vm();
  vm.Select(screen.Row("Liabilities:CreditCard:Visa"));
  WaitFor(static_cast<AsyncCommand*>(vm.ViewSelectedRecordsCommand())->ExecuteAsync());
  WaitFor(static_cast<AsyncCommand*>(vm.ViewAccountRecordsCommand())
              ->ExecuteAsync(QVariant::fromValue<QObject*>(screen.Row("Assets:Bank"))));
  EXPECT_EQ(screen.Navigations(), (QStringList{"Visa", "Bank"}));
}

TEST(AccountsViewModelTest, AJournalReloadRebuildsTheScreenAndClearsTheSelection) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load("account Assets:Cash\n"));
  AccountsViewModel& vm = screen.Vm();
  vm.Select(screen.Row("Assets:Cash"));
  vm.DeleteSelectedCommand()->Execute();
  ASSERT_TRUE(screen.Load("account Assets:Cash\naccount Tracking:Car\n"));
  EXPECT_EQ(screen.Listing(), (QStringList{"ASSETS", "  Cash", "TRACKING", "  Car"}));
  EXPECT_EQ(vm.SelectedRow(), nullptr);
  EXPECT_FALSE(vm.ShowDeleteBanner());
}

TEST(AccountsViewModelTest, AVisitShowsTheListingOfTheJournalAsItIsNow) {
  AccountsScreen screen;
  ASSERT_TRUE(screen.Load(kHousehold));
  AccountsViewModel& vm = screen.Vm();
  // Shown again over the same journal: the same rows, made afresh as every visit makes them.
  vm.Select(screen.Row("Assets:Bank"));
  WaitFor(vm.LoadAsync());
  EXPECT_EQ(vm.SelectedRow(), nullptr);
  ASSERT_NE(screen.Row("Assets:Bank"), nullptr);
  EXPECT_EQ(screen.Row("Assets:Bank")->BalanceText(), "$1,000.00");
  EXPECT_EQ(screen.Row("Assets:Bank")->RecordCount(), 1);

  // The salary goes: the next visit counts the journal as the delete left it, not as listed.
  Result<IRecordRepo::SharedRecords> all = WaitFor(screen.Records().GetAllAsync());
  ASSERT_TRUE(all.IsOk());
  std::vector<RecordId> salary;
  for (const Record& record : *all.Value()) {
    if (record.Payee == QStringLiteral("Salary")) salary.push_back(record.Id);
  }
  ASSERT_EQ(salary.size(), 1U);
  ASSERT_TRUE(WaitFor(screen.Records().DeleteManyAsync(salary)).IsOk());
  WaitFor(vm.LoadAsync());
  ASSERT_NE(screen.Row("Assets:Bank"), nullptr);
  EXPECT_EQ(screen.Row("Assets:Bank")->BalanceText(), "$0.00");
  EXPECT_EQ(screen.Row("Assets:Bank")->RecordCount(), 0);
  EXPECT_EQ(screen.Row("Liabilities:CreditCard:Visa")->BalanceText(), "$-40.00");
}

TEST(AccountsViewModelTest, TheTypeChoicesAreTheUserTypesWithTheCardIndented) {
  AccountsScreen screen;
  const std::vector<AccountTypeOption>& options = screen.Vm().SelectableAccountTypes();
  ASSERT_EQ(options.size(), 4U);
  EXPECT_EQ(options[0].Label, "Asset");
  EXPECT_EQ(options[1].Label, "Liability");
  EXPECT_EQ(options[2].Label, "Credit Card");
  EXPECT_EQ(options[3].Label, "Tracking");
  EXPECT_EQ(options[2].IndentLevel(), 1);
  EXPECT_EQ(options[0].IndentLevel(), 0);
  EXPECT_EQ(screen.Vm().NewAccountType(), AccountType::Asset());
}

}  // namespace
}  // namespace quintavel::testing
