#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Application/Contracts/IPriceRepo.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/LocalBus.h"
#include "Support/FakeClock.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/LoadedJournal.h"
#include "Ui/ViewModels/Reports/ReportComputation.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel::testing {

// The journal's price directives as a fixed list (`Listed`, empty unless set); or a failure, for a
// load that goes wrong after the records were read.
class ReportPrices final : public IPriceRepo {
 public:
  bool Throw = false;
  std::vector<Price> Listed;

  QCoro::Task<std::shared_ptr<const std::vector<Price>>> GetPricesAsync() override {
    if (Throw) throw std::runtime_error("prices unavailable");
    co_return std::make_shared<const std::vector<Price>>(Listed);
  }
  QCoro::Task<Result<int>> SavePricesAsync(std::vector<Price>, CancellationToken) override {
    co_return 0;
  }
};

// What a report screen needs around it: the journal's repositories, the report currency over a
// real formatter ("$"), a bus whose register records the navigation commands, and a clock at
// 15 December 2026. Months are named in English.
class ReportScreenJournal {
 public:
  ReportScreenJournal() : saved_locale_(QLocale()) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    filtered_ = bus_->Register<NavigateToRecordsFiltered>(
        [this](NavigateToRecordsFiltered command) -> QCoro::Task<> {
          Filtered.push_back(command);
          co_return;
        });
    category_ = bus_->Register<NavigateToRecordsWithCategoryFilter>(
        [this](NavigateToRecordsWithCategoryFilter command) -> QCoro::Task<> {
          Category.push_back(command.CategoryDisplayName);
          co_return;
        });
    categories_ = bus_->Register<NavigateToRecordsWithCategoriesFilter>(
        [this](NavigateToRecordsWithCategoriesFilter command) -> QCoro::Task<> {
          Categories.push_back(*command.CategoryDisplayNames);
          co_return;
        });
  }
  ~ReportScreenJournal() {
    // Work still on the pool ends before the locale goes back.
    QThreadPool::globalInstance()->waitForDone();
    DrainEvents();
    QLocale::setDefault(saved_locale_);
  }

  std::shared_ptr<RecordRepo> Records() const { return journal_.Records(); }
  std::shared_ptr<IAccountRepo> Accounts() const { return journal_.Accounts(); }
  std::shared_ptr<LocalBus> Bus() const { return bus_; }
  std::shared_ptr<ReportCurrencyContext> Currency() const { return currency_; }
  std::shared_ptr<IClock> Clock() const { return clock_; }
  ReportPrices& Prices() { return *prices_; }
  bool Load(const QByteArray& text) { return journal_.Load(text); }

  // A custom range from `start` to `end`. The bar starts its owner's loads; they are left to end.
  static void SetRange(ReportFilterBarViewModel& bar, const QDate& start, const QDate& end) {
    bar.SetSelectedPreset(DateRangePreset::Custom);
    bar.SetCustomStartDate(start);
    bar.SetCustomEndDate(end);
  }

  // Unticks the category `name` of the bar's choices (loaded by a report load).
  static void Untick(ReportFilterBarViewModel& bar, const QString& name) {
    for (FilterItem* item : bar.AvailableCategories().Typed()) {
      if (item->Name() == name) item->SetIsSelected(false);
    }
  }

  std::vector<NavigateToRecordsFiltered> Filtered;
  std::vector<QString> Category;
  std::vector<QStringList> Categories;

 private:
  QLocale saved_locale_;
  LoadedJournal journal_;
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<ReportPrices> prices_ = std::make_shared<ReportPrices>();
  std::shared_ptr<ReportCurrencyContext> currency_ =
      std::make_shared<ReportCurrencyContext>(prices_, std::make_shared<CurrencyFormatter>());
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(
      DateTimeOffset(QDate(2026, 12, 15), 12, 0, 0, 0, std::chrono::minutes(0)));
  Subscriber filtered_;
  Subscriber category_;
  Subscriber categories_;
};

// Records which threads a report computed on.
class ComputeThreads {
 public:
  ReportComputeObserver Observer() {
    return [this] {
      const bool ui = QThread::currentThread() == QCoreApplication::instance()->thread();
      if (ui) on_ui_ = true;
      ++count_;
    };
  }
  int Count() const { return count_; }
  bool AnyOnUiThread() const { return on_ui_; }

 private:
  std::atomic<int> count_{0};
  std::atomic<bool> on_ui_{false};
};

}  // namespace quintavel::testing
