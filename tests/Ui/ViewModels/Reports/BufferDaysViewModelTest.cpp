/*
 * Checks the report that says how many days the money would last at the recent rate of spending.
 * The tests load a journal, store a look-back and a credit card choice, and compare the view model
 * with the same calculator run directly on the repositories. Changing a choice starts work in the
 * background, so a test waits until ChangesInFlight() is back to zero before it looks at the
 * settings or the figures. Failures of saving and of pricing are injected through a settings
 * wrapper and the fixture's price gate.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "BalanceReportFixture.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Reports/BufferDaysViewModel.h"

namespace quintavel::testing {
namespace buffer_days_view_model_test {

// $20,000 in the bank since January; $300 of expenses every ten days all year, and $100 a day in
// the last month, so a short look-back sees faster spending than a long one.
QByteArray SpendingJournal() {
  QByteArray text =
      "2026-01-01 Opening\n"
      "    Assets:Bank:Checking    $20000.00\n"
      "    Equity:Opening\n\n";
  // The last entry falls on 11 November, so 32 entries take $9,600 from the bank.
  for (QDate day(2026, 1, 5); day < QDate(2026, 11, 15); day = day.addDays(10)) {
    text += day.toString(Qt::ISODate).toUtf8() +
            " Rent share\n    Expenses:Rent    $300.00\n    Assets:Bank:Checking\n\n";
  }
  // Thirty purchases, both end dates included, put $3,000 on the card without touching the bank,
  // which is what makes the credit card choice change the result.
  for (QDate day(2026, 11, 16); day <= QDate(2026, 12, 15); day = day.addDays(1)) {
    text += day.toString(Qt::ISODate).toUtf8() +
            " Shop\n    Expenses:Food    $100.00\n    Liabilities:CreditCard:Visa\n\n";
  }
  return text;
}

// A settings service whose writes fail, in front of a real one.
class FailingSaves final : public ISettingsService {
 public:
  explicit FailingSaves(std::shared_ptr<ISettingsService> inner) : inner_(std::move(inner)) {}
  // Loading still works, so a report starts with the stored choices and meets the failure when it
  // writes.
  QCoro::Task<Settings> LoadAsync(CancellationToken cancel) override {
    return inner_->LoadAsync(std::move(cancel));
  }
  QCoro::Task<> SaveAsync(Settings, CancellationToken) override {
    throw InvalidStateError(QStringLiteral("The settings file is read-only."));
  }
  QCoro::Task<Settings> UpdateAsync(std::function<Settings(Settings)>, CancellationToken) override {
    throw InvalidStateError(QStringLiteral("The settings file is read-only."));
  }

 private:
  std::shared_ptr<ISettingsService> inner_;
};

class BufferDaysTest : public ::testing::Test, protected BalanceReportFixture {
 protected:
  // Without an argument the report writes to the same settings service that Stored() reads.
  std::unique_ptr<BufferDaysViewModel> MakeReport(std::shared_ptr<ISettingsService> settings = {}) {
    return std::make_unique<BufferDaysViewModel>(
        records_, accounts_, settings ? settings : settings_, currency_, clock_);
  }

  void Store(int months, bool exclude) {
    // Loads first so that the settings other than these two keep their values.
    Settings settings = WaitFor(settings_->LoadAsync());
    settings.BufferingLookbackMonths = months;
    settings.BufferingExcludeCreditCards = exclude;
    WaitFor(settings_->SaveAsync(settings));
  }

  Settings Stored() { return WaitFor(settings_->LoadAsync()); }

  QDateTime SettingsWritten() const { return QFileInfo(settings_->FilePath()).lastModified(); }

  // Derives the expected figure from the loaded journal instead of a fixed number. The date has to
  // equal the fixture clock's today, or the look-back windows would differ. Without a result the
  // check fails and -1 is returned.
  int ExpectedDays(int months, bool exclude) {
    auto records = WaitFor(records_->GetAllAsync()).Value();
    auto accounts = WaitFor(accounts_->GetAllAsync());
    const auto result =
        BufferingCalculator::Calculate(*records, *accounts, QDate(2026, 12, 15), months, exclude,
                                       false, QStringLiteral("USD"), nullptr);
    EXPECT_TRUE(result);
    return result ? result->DaysOfBuffering : -1;
  }

  // The base class is constructed before this member, so its temporary folder already exists and
  // the settings file lies inside it.
  std::shared_ptr<SettingsService> settings_ =
      std::make_shared<SettingsService>(QDir(FolderPath()).filePath(QStringLiteral("app")));
};

TEST(BufferDaysDetailTest, FourLinesInTheFormatterAndTheEnglishDateFormat) {
  // A default-constructed QLocale is a copy of the current default, put back at the end; the
  // EXPECT checks in between do not leave the test early.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  BufferingResult result;
  result.DaysOfBuffering = 45;
  result.TotalOutflow = Decimal::Parse(u"12345.67");
  result.TotalDays = 100;
  // Shown with two decimals, 123.4567 rounds up to 123.46.
  result.AverageDailyOutflow = Decimal::Parse(u"123.4567");
  result.DateOfBuffering = QDate(2025, 3, 3);
  EXPECT_EQ(BufferDaysViewModel::DetailFor(result, CurrencyFormatter()),
            "Total outflow: $12,345.67\n"
            "Days analyzed: 100\n"
            "Avg daily outflow: $123.46\n"
            "Money runs out: Mar 3, 2025");
  result.TotalDays = 1234;
  EXPECT_TRUE(BufferDaysViewModel::DetailFor(result, CurrencyFormatter())
                  .contains("Days analyzed: 1,234\n"));
  QLocale::setDefault(saved);
}

TEST(BufferDaysDetailTest, EachLookbackEntryStandsForItsMonths) {
  EXPECT_EQ(BufferDaysViewModel::MonthsFor(0), 0);
  EXPECT_EQ(BufferDaysViewModel::MonthsFor(1), 12);
  EXPECT_EQ(BufferDaysViewModel::MonthsFor(2), 6);
  EXPECT_EQ(BufferDaysViewModel::MonthsFor(3), 3);
  EXPECT_EQ(BufferDaysViewModel::MonthsFor(4), 1);
  // An index outside the list gives 0 months, the same as entry 0, which covers all time.
  EXPECT_EQ(BufferDaysViewModel::MonthsFor(5), 0);
  EXPECT_EQ(BufferDaysViewModel::MonthsFor(-1), 0);
}

TEST_F(BufferDaysTest, LoadingShowsTheStoredChoicesAndTheirFiguresWithoutWritingThem) {
  ASSERT_TRUE(Load(SpendingJournal()));
  Store(6, true);
  // Taken after Store, so a write made by loading the report would show as a later file time.
  const QDateTime written = SettingsWritten();
  auto report = MakeReport();
  EXPECT_FALSE(report->HasBufferingData());

  WaitFor(report->LoadAsync());

  EXPECT_EQ(report->SelectedLookbackIndex(), 2);
  EXPECT_EQ(report->LookbackOptions().at(2), "6 Months");
  EXPECT_TRUE(report->ExcludeCreditCards());
  EXPECT_TRUE(report->HasBufferingData());
  EXPECT_EQ(report->DaysOfBuffering(), ExpectedDays(6, true));
  EXPECT_TRUE(report->BufferingDetail().startsWith("Total outflow: $"));
  // Three line breaks separate the four lines of the detail.
  EXPECT_EQ(report->BufferingDetail().count(u'\n'), 3);
  EXPECT_FALSE(report->IsLoading());
  EXPECT_EQ(SettingsWritten(), written);
  EXPECT_EQ(report->ChangesInFlight(), 0);
}

TEST_F(BufferDaysTest, AStoredNumberNoEntryHasShowsAllTimeAndStaysStored) {
  ASSERT_TRUE(Load(SpendingJournal()));
  Store(24, false);
  auto report = MakeReport();
  WaitFor(report->LoadAsync());
  // 24 is none of 0, 12, 6, 3 or 1 months, so the report falls back to entry 0 while the file
  // keeps 24.
  EXPECT_EQ(report->SelectedLookbackIndex(), 0);
  EXPECT_EQ(Stored().BufferingLookbackMonths, 24);

  // Until the user changes a choice: then the file holds what is shown.
  report->SetExcludeCreditCards(true);
  ASSERT_TRUE(WaitUntil([&] { return report->ChangesInFlight() == 0; }));
  // Both choices are written together, so changing the card choice also replaces the stored 24
  // with the 0 on display.
  EXPECT_EQ(Stored().BufferingLookbackMonths, 0);
  EXPECT_TRUE(Stored().BufferingExcludeCreditCards);
}

TEST_F(BufferDaysTest, ChangingAChoiceStoresBothAndRecalculates) {
  ASSERT_TRUE(Load(SpendingJournal()));
  auto report = MakeReport();
  WaitFor(report->LoadAsync());
  ASSERT_EQ(report->DaysOfBuffering(), ExpectedDays(0, false));

  report->SetSelectedLookbackIndex(3);
  ASSERT_TRUE(WaitUntil([&] { return report->ChangesInFlight() == 0; }));
  EXPECT_EQ(Stored().BufferingLookbackMonths, 3);
  EXPECT_FALSE(Stored().BufferingExcludeCreditCards);
  EXPECT_EQ(report->DaysOfBuffering(), ExpectedDays(3, false));
  // Guards the check above: if both look-backs gave the same number of days, it would pass without
  // any recalculation.
  EXPECT_NE(ExpectedDays(3, false), ExpectedDays(0, false));

  report->SetExcludeCreditCards(true);
  ASSERT_TRUE(WaitUntil([&] { return report->ChangesInFlight() == 0; }));
  EXPECT_EQ(Stored().BufferingLookbackMonths, 3);
  EXPECT_TRUE(Stored().BufferingExcludeCreditCards);
  EXPECT_EQ(report->DaysOfBuffering(), ExpectedDays(3, true));
  EXPECT_NE(ExpectedDays(3, true), ExpectedDays(3, false));
  // A change is not a load.
  EXPECT_FALSE(report->IsLoading());
}

TEST_F(BufferDaysTest, AFailedSaveIsShownAndTheStoredChoiceComesBack) {
  ASSERT_TRUE(Load(SpendingJournal()));
  Store(6, false);
  // The report writes through the failing wrapper, while Stored() reads the real service behind
  // it.
  auto report = MakeReport(std::make_shared<FailingSaves>(settings_));
  WaitFor(report->LoadAsync());
  const int days = report->DaysOfBuffering();

  // Entry 4 is one month; after the failed save the selection returns to entry 2, the stored six
  // months.
  report->SetSelectedLookbackIndex(4);
  ASSERT_TRUE(WaitUntil([&] { return report->ChangesInFlight() == 0; }));

  EXPECT_EQ(report->ErrorMessage(), "The settings file is read-only.");
  EXPECT_EQ(report->SelectedLookbackIndex(), 2);
  EXPECT_EQ(Stored().BufferingLookbackMonths, 6);
  EXPECT_EQ(report->DaysOfBuffering(), days);
}

TEST_F(BufferDaysTest, TooLittleSpendingGivesNoDataAndKeepsThePreviousFigures) {
  ASSERT_TRUE(Load(SpendingJournal()));
  auto report = MakeReport();
  WaitFor(report->LoadAsync());
  const int days = report->DaysOfBuffering();
  const QString detail = report->BufferingDetail();

  // An opening balance alone has no expenses from which to work out a daily outflow.
  ASSERT_TRUE(
      Load("2026-12-10 Opening\n"
           "    Assets:Bank:Checking    $9000.00\n"
           "    Equity:Opening\n"));
  WaitFor(report->LoadAsync());
  EXPECT_FALSE(report->HasBufferingData());
  // The old figures stay in place, so HasBufferingData() is what tells whether they belong to the
  // current journal.
  EXPECT_EQ(report->DaysOfBuffering(), days);
  EXPECT_EQ(report->BufferingDetail(), detail);
}

TEST_F(BufferDaysTest, AFailureInsideTheLoadIsShownAndNeverThrown) {
  ASSERT_TRUE(Load(SpendingJournal()));
  // The report reaches prices through the currency context, so this error arises in the middle of
  // the load.
  prices_->FailWith(QStringLiteral("The prices could not be read."));
  auto report = MakeReport();
  WaitFor(report->LoadAsync());
  EXPECT_EQ(report->ErrorMessage(), "The prices could not be read.");
  EXPECT_FALSE(report->IsLoading());
}

}  // namespace buffer_days_view_model_test
}  // namespace quintavel::testing
