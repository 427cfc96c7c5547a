#pragma once

#include <qcoro/qcorosignal.h>

#include <QByteArray>
#include <QTimer>
#include <memory>

#include "Application/Contracts/IPriceRepo.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Exceptions.h"
#include "Support/FakeClock.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/Converters/CurrencySignedConverter.h"
#include "Ui/Fixtures/LoadedJournal.h"
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"

namespace quintavel::testing {

// Income from two payees and two expense groups in the twelve months before 15 December 2026,
// the day of the report's clock: $1,200.00 in, $900.00 out.
inline constexpr char kCashFlowJournal[] =
    "2026-03-01 Employer\n"
    "    Assets:Bank    $1000.00\n"
    "    Income:Salary\n"
    "\n"
    "2026-04-01 Side gig\n"
    "    Assets:Bank    $200.00\n"
    "    Income:Freelance\n"
    "\n"
    "2026-05-01 Grocer\n"
    "    Expenses:Food:Groceries    $300.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-05-02 Landlord\n"
    "    Expenses:Home:Rent    $600.00\n"
    "    Assets:Bank\n";

// No prices, or a failure to read them while `failure` is set. While `held`, a read waits until
// `gate` fires (`gate.start(0)` once `waiting`).
class FailingPrices final : public IPriceRepo {
 public:
  FailingPrices() { gate.setSingleShot(true); }

  QCoro::Task<std::shared_ptr<const std::vector<Price>>> GetPricesAsync() override {
    if (held) {
      waiting = true;
      co_await qCoro(&gate, &QTimer::timeout);
      waiting = false;
    }
    if (!failure.isEmpty()) throw InvalidStateError(failure);
    co_return std::make_shared<const std::vector<Price>>();
  }
  QCoro::Task<Result<int>> SavePricesAsync(std::vector<Price>, CancellationToken) override {
    co_return 0;
  }

  QString failure;
  bool held = false;
  bool waiting = false;
  QTimer gate;
};

// A cash-flow report over a real journal, with the real formatter behind the currency
// converters the view uses.
class CashFlowScreen {
 public:
  CashFlowScreen() {
    CurrencyFormatConverter::SetFormatter(formatter_);
    CurrencySignedConverter::SetFormatter(formatter_);
    vm = std::make_shared<CashFlowViewModel>(journal.Records(), journal.Accounts(), currency_,
                                             clock_);
  }
  ~CashFlowScreen() {
    CurrencyFormatConverter::SetFormatter(nullptr);
    CurrencySignedConverter::SetFormatter(nullptr);
  }
  CashFlowScreen(const CashFlowScreen&) = delete;
  CashFlowScreen& operator=(const CashFlowScreen&) = delete;

  LoadedJournal journal;
  std::shared_ptr<FailingPrices> prices = std::make_shared<FailingPrices>();

 private:
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  std::shared_ptr<ReportCurrencyContext> currency_ =
      std::make_shared<ReportCurrencyContext>(prices, formatter_);
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(
      DateTimeOffset(QDate(2026, 12, 15), 12, 0, 0, 0, std::chrono::minutes(0)));

 public:
  std::shared_ptr<CashFlowViewModel> vm;
};

}  // namespace quintavel::testing
