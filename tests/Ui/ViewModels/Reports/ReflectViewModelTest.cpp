/*
 * Puts seven counting fake reports behind the hub view model and checks which of them load when a
 * report is picked, when a journal load is published and when the hub itself is asked to load.
 * Load counts are compared as one array, so a load of the wrong report shows as clearly as a
 * missing one. A fake can be told to throw; the error must then stay with that report and reach
 * neither the publisher on the bus nor the handler for unhandled errors.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <array>
#include <exception>
#include <memory>
#include <stdexcept>

#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Support/WaitFor.h"
#include "Ui/Commands/UnhandledUiException.h"
#include "Ui/ViewModels/Reports/ReflectViewModel.h"

namespace quintavel::testing {
namespace {

// A report that counts its loads and throws while told to.
class FakeReport : public ViewModelBase, public IReportViewModel {
 public:
  // As this is a coroutine, the exception is kept in the returned task and comes out where the
  // task is awaited, not at the call. The count goes up first, so failed loads are counted too.
  QCoro::Task<> LoadAsync() override {
    ++loads;
    if (fails) throw InvalidStateError(QStringLiteral("The chart fell over"));
    co_return;
  }

  int loads = 0;
  bool fails = false;
};

// The hub gets the fakes by position, so index i of reports_ is the report with index i in the
// hub.
class ReflectViewModelTest : public ::testing::Test {
 protected:
  ReflectViewModelTest() {
    for (auto& report : reports_) report = std::make_shared<FakeReport>();
    hub_ = std::make_unique<ReflectViewModel>(reports_[0], reports_[1], reports_[2], reports_[3],
                                              reports_[4], reports_[5], reports_[6], bus_);
    // Collects errors that nobody else handled, so tests can check that the hub dealt with a
    // report's failure itself.
    SetUnhandledUiExceptionHandler(
        [this](std::exception_ptr error) { unhandled_.append(ExceptionMessage(error)); });
  }
  // The handler refers to this fixture and is kept outside it, so it must be removed before the
  // fixture goes.
  ~ReflectViewModelTest() override { SetUnhandledUiExceptionHandler({}); }

  // A copy of the counters at this moment, in hub order.
  std::array<int, 7> Loads() const {
    std::array<int, 7> loads{};
    for (std::size_t i = 0; i < reports_.size(); ++i) loads[i] = reports_[i]->loads;
    return loads;
  }

  // Waits for the publication to end, so the handlers' loads are counted when this returns.
  void PublishLoaded(Result<> result) {
    WaitFor(bus_->PublishCore(JournalLoadedEvent(std::move(result))));
  }

  // Declared before the hub, so the hub is destroyed while the bus still exists.
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::array<std::shared_ptr<FakeReport>, 7> reports_;
  std::unique_ptr<ReflectViewModel> hub_;
  QStringList unhandled_;
};

TEST_F(ReflectViewModelTest, OffersTheSevenReportsWithNetWorthActiveAndLoadsNothingYet) {
  EXPECT_EQ(hub_->ReportNames(),
            QStringList({"Net Worth", "Spending", "Trends", "Income vs Expense", "Cash Flow",
                         "Buffer", "Gain/Loss"}));
  EXPECT_EQ(hub_->SelectedReportIndex(), 0);
  EXPECT_EQ(hub_->ActiveReport(), reports_[0].get());
  // Building the hub shows the first report but does not load it.
  EXPECT_EQ(Loads(), (std::array<int, 7>{}));
}

TEST_F(ReflectViewModelTest, PickingAReportShowsAndLoadsItOnceAndRepickingDoesNotReload) {
  QSignalSpy changes(hub_.get(), &ViewModelBase::PropertyChanged);
  hub_->SetSelectedReportIndex(4);
  EXPECT_EQ(hub_->ActiveReport(), reports_[4].get());
  // The setter starts the load, and the fake finishes without waiting, so the count is already up
  // when the setter returns.
  EXPECT_EQ(Loads(), (std::array<int, 7>{0, 0, 0, 0, 1, 0, 0}));
  // The order matters to a listener: the new report is announced before the index that chose it.
  ASSERT_EQ(changes.count(), 2);
  EXPECT_EQ(changes.at(0).at(0).toString(), "ActiveReport");
  EXPECT_EQ(changes.at(1).at(0).toString(), "SelectedReportIndex");

  hub_->SetSelectedReportIndex(4);
  EXPECT_EQ(Loads(), (std::array<int, 7>{0, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(changes.count(), 2);
}

TEST_F(ReflectViewModelTest, AJournalLoadReloadsOnlyTheActiveReport) {
  hub_->SetSelectedReportIndex(4);
  PublishLoaded(Result<>());
  // One load from picking and one from the event.
  EXPECT_EQ(Loads(), (std::array<int, 7>{0, 0, 0, 0, 2, 0, 0}));
  // Net worth missed that load; it loads when picked again.
  hub_->SetSelectedReportIndex(0);
  EXPECT_EQ(Loads(), (std::array<int, 7>{1, 0, 0, 0, 2, 0, 0}));
}

TEST_F(ReflectViewModelTest, AFailedJournalLoadLeavesEveryReportAsItWas) {
  hub_->SetSelectedReportIndex(5);
  PublishLoaded(Error::NotFound(QStringLiteral("broken")));
  // The single load is the one from picking; a failed result adds none.
  EXPECT_EQ(Loads(), (std::array<int, 7>{0, 0, 0, 0, 0, 1, 0}));
}

TEST_F(ReflectViewModelTest, AnIndexOutsideTheReportsIsKeptButChangesNothingElse) {
  hub_->SetSelectedReportIndex(2);
  // Valid indexes run from 0 to 6, so -1 and 7 are the nearest values outside on either side.
  hub_->SetSelectedReportIndex(-1);
  EXPECT_EQ(hub_->SelectedReportIndex(), -1);
  EXPECT_EQ(hub_->ActiveReport(), reports_[2].get());
  hub_->SetSelectedReportIndex(7);
  EXPECT_EQ(hub_->ActiveReport(), reports_[2].get());
  // Index 2 was loaded once when it was picked; the two indexes outside did not load it again.
  EXPECT_EQ(Loads(), (std::array<int, 7>{0, 0, 1, 0, 0, 0, 0}));
  // The section being shown still loads the report on screen.
  WaitFor(hub_->LoadAsync());
  EXPECT_EQ(Loads(), (std::array<int, 7>{0, 0, 2, 0, 0, 0, 0}));
}

TEST_F(ReflectViewModelTest, AnObjectThatIsNoneOfTheReportsLoadsNothing) {
  ViewModelBase stranger;
  // Set directly, past the index, so the active object is a view model that cannot be loaded as a
  // report.
  hub_->SetActiveReport(&stranger);
  WaitFor(hub_->LoadAsync());
  EXPECT_EQ(Loads(), (std::array<int, 7>{}));
  EXPECT_TRUE(hub_->ActiveReportError().isEmpty());
}

TEST_F(ReflectViewModelTest, AReportThatThrowsShowsItsErrorAndTheJournalLoadGoesOn) {
  // A handler subscribed after the hub: it runs only when the publication goes on.
  bool later_handler_ran = false;
  Subscriber later =
      bus_->Subscribe<JournalLoadedEvent>([&](JournalLoadedEvent) { later_handler_ran = true; });
  // Net worth is the active report from the start, so the event below loads this one.
  reports_[0]->fails = true;
  QSignalSpy changes(hub_.get(), &ViewModelBase::PropertyChanged);

  WaitFor(bus_->PublishCore(JournalLoadedEvent(Result<>())));  // does not throw
  EXPECT_TRUE(later_handler_ran);
  EXPECT_EQ(hub_->ActiveReportError(), "The chart fell over");
  // The whole failed load makes a single announcement on the hub.
  EXPECT_EQ(changes.count(), 1);

  // The error belongs to net worth: another report on screen shows none, and picking net worth
  // again shows its error until its next load succeeds.
  hub_->SetSelectedReportIndex(1);
  EXPECT_TRUE(hub_->ActiveReportError().isEmpty());
  reports_[0]->fails = false;
  // Picking net worth loads it again, and this time the load succeeds, which removes the error
  // kept for it.
  hub_->SetSelectedReportIndex(0);
  EXPECT_TRUE(hub_->ActiveReportError().isEmpty());
  // One load from the event that failed and one from picking it again.
  EXPECT_EQ(reports_[0]->loads, 2);
  EXPECT_TRUE(unhandled_.isEmpty()) << unhandled_.join('\n').toStdString();
}

TEST_F(ReflectViewModelTest, AJournalStillLoadsWhenTheReportOnScreenThrows) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("main.journal"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("2026-03-01 Employer\n    Assets:Bank    $1000.00\n    Income:Salary\n");
  // Closing writes the buffered text to disk before the repository reads the file.
  file.close();
  // The repository publishes on the hub's bus, so its load also runs the hub's handler and would
  // feel an exception from it.
  JournalRepo journal(std::make_shared<DesktopFileSystem>(), bus_);
  reports_[0]->fails = true;

  const Result<Unit> loaded = WaitFor(journal.LoadAsync(path));
  EXPECT_TRUE(loaded.IsOk());
  EXPECT_EQ(journal.Records()->size(), 1u);
  // Shows that the event did reach the hub; without it the successful load above would prove
  // nothing.
  EXPECT_EQ(reports_[0]->loads, 1);
  EXPECT_EQ(hub_->ActiveReportError(), "The chart fell over");
}

TEST_F(ReflectViewModelTest, AReportPickedThatThrowsShowsItsErrorRatherThanTheErrorStrip) {
  reports_[6]->fails = true;
  // Nobody awaits a load started by a setter, so the hub has to catch the error itself to show it
  // at the report.
  hub_->SetSelectedReportIndex(6);
  EXPECT_EQ(hub_->ActiveReportError(), "The chart fell over");
  EXPECT_TRUE(unhandled_.isEmpty()) << unhandled_.join('\n').toStdString();
}

}  // namespace
}  // namespace quintavel::testing
