/*
 * Exercises the wizard step that assigns a journal account to each account found in an import. The
 * step is given operations to load maps, save maps and turn a row into a map. The first fixture
 * backs them with vectors in memory, the second with the configuration of a journal folder.
 * InitializeAsync builds the rows from the found accounts and the loaded maps, so it comes before
 * a row is edited; NextCommand then checks the targets, saves, and emits NextRequested if the save
 * succeeds. Two separate tests at the end cover the merging of account paths and the default start
 * date of an import.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <optional>
#include <vector>

#include "Application/ValueObjects/AccountMap.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/BankFileImportScreen.h"
#include "Ui/ViewModels/Import/AccountMappingStepViewModel.h"
#include "Ui/ViewModels/Import/ImportDateFilterDefaults.h"

namespace quintavel::testing {
namespace account_mapping_step_view_model_test {

using Hledger = AccountMap::Hledger;

// Key, display name and default target are all the same path, so a row without a saved map
// proposes the account's own name.
DiscoveredAccount Account(const char* path) {
  return DiscoveredAccount{QString::fromUtf8(path), QString::fromUtf8(path),
                           QString::fromUtf8(path)};
}

// A step over maps held in memory, noting each save.
class AccountMappingStepTest : public ::testing::Test {
 protected:
  // The lambdas capture the fixture and read its fields when they are called. A test can therefore
  // change save_answer_ after the step is made, but the step must not outlive the fixture.
  std::unique_ptr<AccountMappingStepViewModel> MakeStep() {
    return std::make_unique<AccountMappingStepViewModel>(
        [this]() -> QCoro::Task<std::vector<AccountMap>> {
          std::vector<AccountMap> maps = stored_;
          co_return maps;
        },
        [this](std::vector<AccountMap> maps) -> QCoro::Task<Result<Unit>> {
          // The maps are noted before the answer is given, so saves_ also counts an attempt that
          // is answered with an error.
          saves_.push_back(maps);
          Result<Unit> answer = save_answer_;
          co_return answer;
        },
        [](const AccountMappingRowViewModel& row) {
          return AccountMap(Hledger{row.SourceKey(), row.SourceAccount(), row.TargetAccount()});
        });
  }
  static QString Target(const AccountMappingStepViewModel& step, int row) {
    return step.Accounts().At(row)->TargetAccount();
  }

  // Empty unless a test fills it before InitializeAsync, which is when the maps are loaded.
  std::vector<AccountMap> stored_;
  // One entry for each call of the save operation, so an empty list proves that Next stopped
  // before saving.
  std::vector<std::vector<AccountMap>> saves_;
  Result<Unit> save_answer_ = Unit{};
};

TEST_F(AccountMappingStepTest, SavedMapsPrefillIgnoringCaseAndTheLaterMapWins) {
  // The first two maps differ only in letter case and both fit Assets:Bank. The second one
  // decides, so row 0 gets Assets:Checking and not Assets:Old.
  stored_ = {Hledger{"assets:bank", "assets:bank", "Assets:Old"},
             Hledger{"ASSETS:BANK", "ASSETS:BANK", "Assets:Checking"},
             Hledger{"Assets:Cash", "Assets:Cash", std::nullopt},
             Hledger{"Liabilities:Card", "Liabilities:Card", ""}};
  auto step = MakeStep();
  // The second argument lists the accounts the journal already has. IsNew is judged against it:
  // Assets:Cash is missing from the list and is new, while the empty target of the card is not.
  WaitFor(step->InitializeAsync(
      {Account("Assets:Bank"), Account("Assets:Cash"), Account("Liabilities:Card")},
      {"Assets:Checking", "Liabilities:Visa"}));

  ASSERT_EQ(step->Accounts().rowCount(), 3);
  EXPECT_EQ(Target(*step, 0), "Assets:Checking");
  // A map without a journal account proposes the default; an empty one is kept empty.
  EXPECT_EQ(Target(*step, 1), "Assets:Cash");
  EXPECT_EQ(Target(*step, 2), "");
  EXPECT_FALSE(step->Accounts().At(0)->IsNew());
  EXPECT_TRUE(step->Accounts().At(1)->IsNew());
  EXPECT_FALSE(step->Accounts().At(2)->IsNew());
  EXPECT_EQ(step->AvailableAccountNames(), QStringList({"Assets:Checking", "Liabilities:Visa"}));

  // A target typed in another letter case is no new account, and is handed on as typed.
  AccountMappingRowViewModel* bank = step->Accounts().At(0);
  QSignalSpy changes(bank, &ViewModelBase::PropertyChanged);
  bank->SetTargetAccount(QStringLiteral("assets:checking"));
  EXPECT_FALSE(bank->IsNew());
  // One assignment notifies twice, even though IsNew is false both before and after it.
  EXPECT_EQ(changes.count(), 2);
  // The mapping is keyed by the path the import found, not by the spelling ASSETS:BANK in the
  // saved map.
  EXPECT_EQ(step->GetMappings().value(QStringLiteral("Assets:Bank")), "assets:checking");
  bank->SetTargetAccount(QStringLiteral("Assets:Brokerage"));
  EXPECT_TRUE(bank->IsNew());
}

TEST_F(AccountMappingStepTest, NextRefusesTheFirstBlankTargetThenSavesAndGoesOn) {
  auto step = MakeStep();
  WaitFor(
      step->InitializeAsync({Account("Assets:A"), Account("Assets:B"), Account("Assets:C")}, {}));
  QSignalSpy next(step.get(), &AccountMappingStepViewModel::NextRequested);
  // Spaces and a null string both count as blank. Row 1 comes before row 2, so the message names
  // Assets:B.
  step->Accounts().At(1)->SetTargetAccount(QStringLiteral("   "));
  step->Accounts().At(2)->SetTargetAccount(QString());
  // The list of known accounts is empty here, so a target with text would be new; a blank one is
  // not.
  EXPECT_FALSE(step->Accounts().At(1)->IsNew());

  WaitFor(step->NextCommand()->ExecuteAsync());
  EXPECT_EQ(step->ErrorMessageText(), "Please set a target account for \"Assets:B\".");
  EXPECT_TRUE(saves_.empty());
  EXPECT_EQ(next.count(), 0);

  step->Accounts().At(1)->SetTargetAccount(QStringLiteral("Assets:Checking"));
  step->Accounts().At(2)->SetTargetAccount(QStringLiteral("Assets:Savings"));
  WaitFor(step->NextCommand()->ExecuteAsync());
  EXPECT_FALSE(step->ErrorMessage().has_value());
  ASSERT_EQ(saves_.size(), 1u);
  // The whole table is saved in row order, including Assets:A, whose proposal was never edited.
  const std::vector<AccountMap> expected{Hledger{"Assets:A", "Assets:A", "Assets:A"},
                                         Hledger{"Assets:B", "Assets:B", "Assets:Checking"},
                                         Hledger{"Assets:C", "Assets:C", "Assets:Savings"}};
  EXPECT_EQ(saves_[0], expected);
  EXPECT_EQ(next.count(), 1);
}

TEST_F(AccountMappingStepTest, AFailedSaveIsShownAndTheStepStays) {
  auto step = MakeStep();
  WaitFor(step->InitializeAsync({Account("Assets:A")}, {}));
  QSignalSpy next(step.get(), &AccountMappingStepViewModel::NextRequested);
  // Set after InitializeAsync, so the rows load normally and the save alone fails. The error's own
  // text is appended to the step's prefix.
  save_answer_ = Error{ErrorCode::SyncConfigRepo::Save, QStringLiteral("Invalid JSON: x")};
  WaitFor(step->NextCommand()->ExecuteAsync());
  EXPECT_EQ(step->ErrorMessageText(), "Failed to save mappings: Invalid JSON: x");
  EXPECT_EQ(next.count(), 0);

  // Next can be pressed again, and the old message goes when it starts.
  save_answer_ = Unit{};
  WaitFor(step->NextCommand()->ExecuteAsync());
  EXPECT_FALSE(step->ErrorMessage().has_value());
  EXPECT_EQ(next.count(), 1);
}

TEST_F(AccountMappingStepTest, CancelNeedsTwoPressesInARow) {
  auto step = MakeStep();
  QSignalSpy confirmed(step.get(), &AccountMappingStepViewModel::CancelConfirmed);
  // No InitializeAsync is needed, because cancelling does not depend on the rows. The first press
  // arms, the reset disarms, the second press arms again and the third confirms, which makes one
  // signal from three presses.
  step->CancelCommand()->Execute();
  EXPECT_TRUE(step->IsCancelArmed());
  // A press elsewhere on the view disarms it.
  step->SetIsCancelArmed(false);
  step->CancelCommand()->Execute();
  EXPECT_EQ(confirmed.count(), 0);
  step->CancelCommand()->Execute();
  EXPECT_EQ(confirmed.count(), 1);
  // Confirming does not disarm the command.
  EXPECT_TRUE(step->IsCancelArmed());
}

// The step over the journal folder's configuration, as its hosts bind it.
class AccountMappingConfigTest : public ::testing::Test {
 protected:
  // EXPECT is used because the ASSERT macros return from the function and cannot stand in a
  // constructor; a failed load is reported but the test body still runs.
  AccountMappingConfigTest() { EXPECT_TRUE(screen_.Load("account Assets:Checking\n")); }

  std::unique_ptr<AccountMappingStepViewModel> MakeStep() {
    return std::make_unique<AccountMappingStepViewModel>(
        AccountMappingStepViewModel::ConfigOperations<Hledger>(screen_.config));
  }
  // Reads the stored maps through the update call: the callback copies the configuration out and
  // hands it back unchanged. A configuration without a list of maps reads as an empty vector.
  std::vector<AccountMap> StoredMaps() {
    QuintavelConfig stored;
    WaitFor(screen_.config->UpdateConfigAsync([&stored](QuintavelConfig config) {
      stored = config;
      return config;
    }));
    return stored.AccountMaps.value_or(std::vector<AccountMap>());
  }

  BankFileImportScreen screen_;
};

TEST_F(AccountMappingConfigTest, AMapSavedByAnEarlierImportOfAnotherAccountIsKept) {
  // A map of another kind shares the stored list with the Hledger maps, and saving the latter must
  // leave it in place.
  const AccountMap ynab = AccountMap::YnabCsv{"Checking", "Checking", "Assets:Checking"};
  ASSERT_TRUE(WaitFor(screen_.config->SaveAccountMapsAsync(
                          std::vector<AccountMap::YnabCsv>{*ynab.As<AccountMap::YnabCsv>()}))
                  .IsOk());
  {
    // The block destroys the first step before the second is made, so what the second one proposes
    // can come only from the configuration.
    auto first = MakeStep();
    WaitFor(first->InitializeAsync({Account("Assets:Savings"), Account("Assets:Bank")}, {}));
    first->Accounts().At(0)->SetTargetAccount(QStringLiteral("Assets:Checking"));
    WaitFor(first->NextCommand()->ExecuteAsync());
    ASSERT_FALSE(first->ErrorMessage().has_value()) << first->ErrorMessageText().toStdString();
  }
  // A later import lists only one of them, in another letter case.
  auto second = MakeStep();
  WaitFor(second->InitializeAsync({Account("assets:bank")}, {}));
  // The found path is assets:bank, so the capitals show that the proposal comes from the saved map
  // and not from the default.
  EXPECT_EQ(second->Accounts().At(0)->TargetAccount(), "Assets:Bank");
  second->Accounts().At(0)->SetTargetAccount(QStringLiteral("Assets:Cash"));
  WaitFor(second->NextCommand()->ExecuteAsync());

  // Assets:Savings was not in the second import and stays. The bank's entry is replaced rather
  // than doubled, and takes the key in its new spelling.
  const std::vector<AccountMap> expected{
      ynab, Hledger{"Assets:Savings", "Assets:Savings", "Assets:Checking"},
      Hledger{"assets:bank", "assets:bank", "Assets:Cash"}};
  EXPECT_EQ(StoredMaps(), expected);

  // An import without accounts forgets nothing.
  auto empty = MakeStep();
  WaitFor(empty->InitializeAsync({}, {}));
  QSignalSpy next(empty.get(), &AccountMappingStepViewModel::NextRequested);
  WaitFor(empty->NextCommand()->ExecuteAsync());
  EXPECT_EQ(next.count(), 1);
  EXPECT_TRUE(empty->GetMappings().isEmpty());
  EXPECT_EQ(StoredMaps(), expected);
}

TEST_F(AccountMappingConfigTest, AnUnreadableConfigurationIsNeitherOverwrittenNorPassedOver) {
  // Cut off in the middle of the list, so it cannot be parsed as JSON.
  const QByteArray broken = "{ \"accountMaps\": [ oops";
  screen_.Write(QStringLiteral("quintavel.json"), broken);
  auto step = MakeStep();
  WaitFor(step->InitializeAsync({Account("Assets:Bank")}, {}));
  // A failed load does not block the step: the row falls back to the account's own path, and the
  // error appears when Next tries to save.
  EXPECT_EQ(step->Accounts().At(0)->TargetAccount(), "Assets:Bank");
  QSignalSpy next(step.get(), &AccountMappingStepViewModel::NextRequested);
  WaitFor(step->NextCommand()->ExecuteAsync());
  EXPECT_TRUE(step->ErrorMessageText().startsWith("Failed to save mappings: Invalid JSON: "))
      << step->ErrorMessageText().toStdString();
  EXPECT_EQ(next.count(), 0);
  // Compared byte for byte, so the user can still repair the file by hand.
  EXPECT_EQ(screen_.Read(QStringLiteral("quintavel.json")), broken);
}

TEST(DiscoveredAccountTest, PathsAreOneAccountWhateverTheirCaseAndSortedIgnoringIt) {
  // Five paths make three accounts. The spelling met first is kept, which is why the card stays in
  // lower case while the bank keeps its capitals.
  const std::vector<DiscoveredAccount> accounts = DiscoveredAccount::FromPaths(
      {"liabilities:card", "Assets:Bank", "assets:bank", "Assets:Cash", "Liabilities:Card"});
  const std::vector<DiscoveredAccount> expected{Account("Assets:Bank"), Account("Assets:Cash"),
                                                Account("liabilities:card")};
  EXPECT_EQ(accounts, expected);
  EXPECT_EQ(accounts[0].ToString(),
            "DiscoveredAccount { Key = Assets:Bank, DisplayName = Assets:Bank, DefaultTarget = "
            "Assets:Bank }");
}

TEST(ImportDateFilterDefaultsTest, TheLaterOfThirtyDaysAgoAndTheFirstRecord) {
  // A fixed day keeps the expected dates stable: thirty days before 15 June is 16 May.
  const QDate today(2024, 6, 15);
  struct Case {
    std::optional<QDate> earliest;
    QDate expected;
  };
  // Without a first record the limit is 16 May. A first record on 5 June is later and wins, one
  // from the year before loses, and one on 16 May itself gives the same day either way.
  const Case cases[] = {
      {std::nullopt, QDate(2024, 5, 16)},
      {QDate(2024, 6, 5), QDate(2024, 6, 5)},
      {QDate(2023, 6, 15), QDate(2024, 5, 16)},
      {QDate(2024, 5, 16), QDate(2024, 5, 16)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImportDateFilterDefaults::ComputeIgnoreBeforeDate(c.earliest, today), c.expected)
        << (c.earliest ? c.earliest->toString(Qt::ISODate).toStdString() : "none");
  }
}

}  // namespace account_mapping_step_view_model_test
}  // namespace quintavel::testing
