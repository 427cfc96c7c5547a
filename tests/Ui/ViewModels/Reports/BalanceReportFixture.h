/*
 * Provides the shared ground for report tests: real repositories over a journal in a temporary
 * folder, with the price repository wrapped in a gate that can delay or fail its answers. The
 * report currency context is built on that gate, so holding or failing prices acts on whatever
 * asks the context for them. The fixture also replaces the default locale and the converter's
 * formatter, which are global, and puts both back when it is destroyed.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Bus/LocalBus.h"
#include "Common/TaskCompletionSource.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"
#include "Support/FakeClock.h"
#include "Support/WaitFor.h"
#include "Ui/Converters/CurrencyFormatConverter.h"

namespace quintavel::testing {

// A price repository in front of the real one that can hold its answers back until the test lets
// them go, so a test decides which of two overlapping report loads finishes first; or that fails.
class GatedPriceRepo final : public IPriceRepo {
 public:
  explicit GatedPriceRepo(std::shared_ptr<IPriceRepo> inner) : inner_(std::move(inner)) {}

  // The next call waits until Release().
  void HoldNext() { held_ = std::make_shared<TaskCompletionSource<bool>>(); }
  // Lets go a call that is already waiting. Before such a call arrives this does nothing and the
  // hold stays armed. The member is emptied before the result is set, so code resumed by SetResult
  // already sees IsHolding() as false.
  void Release() {
    if (auto held = std::exchange(held_waiting_, nullptr)) held->SetResult(true);
  }
  bool IsHolding() const { return held_waiting_ != nullptr; }
  void FailWith(QString message) { failure_ = std::move(message); }

  QCoro::Task<std::shared_ptr<const std::vector<Price>>> GetPricesAsync() override {
    // The failure is checked before the gate, so a failing call does not use up a pending hold. An
    // empty message means no failure.
    if (!failure_.isEmpty()) throw InvalidStateError(failure_);
    // Taking the hold out of the member makes it count for one call: a second, overlapping call
    // finds null and passes straight through, and can finish first.
    if (auto held = std::exchange(held_, nullptr)) {
      held_waiting_ = held;
      co_await held->Task();
    }
    // The real repository is asked after the release, so a held call returns the prices as they
    // are then, not as they were when it was made.
    co_return co_await inner_->GetPricesAsync();
  }
  QCoro::Task<Result<int>> SavePricesAsync(std::vector<Price> prices,
                                           CancellationToken cancel) override {
    return inner_->SavePricesAsync(std::move(prices), std::move(cancel));
  }

 private:
  std::shared_ptr<IPriceRepo> inner_;
  std::shared_ptr<TaskCompletionSource<bool>> held_;
  std::shared_ptr<TaskCompletionSource<bool>> held_waiting_;
  QString failure_;
};

// The real repositories, configuration and report currency over a journal written into a
// temporary folder, with "$" as the journal's currency, the en-US locale and a fixed today of
// 15 December 2026.
class BalanceReportFixture {
 public:
  // The configuration receives a function instead of a path because no journal is loaded yet; it
  // looks the path up when called and gives an empty string while there is none.
  BalanceReportFixture()
      : saved_locale_(QLocale()),
        bus_(std::make_shared<LocalBus>()),
        files_(std::make_shared<DesktopFileSystem>()),
        journal_(std::make_shared<JournalRepo>(files_, bus_)),
        formatter_(std::make_shared<CurrencyFormatter>()),
        serializer_(std::make_shared<JournalSerializer>(formatter_)),
        records_(std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_)),
        accounts_(std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_)),
        prices_(std::make_shared<GatedPriceRepo>(std::make_shared<PriceRepo>(
            journal_, bus_, std::make_shared<PricesJournalWriter>(files_)))),
        currency_(std::make_shared<ReportCurrencyContext>(prices_, formatter_)),
        config_(std::make_shared<SyncConfigRepo>(
            [this] { return journal_->MainJournalPath().value_or(QString()); }, files_)),
        clock_(std::make_shared<FakeClock>(
            DateTimeOffset(QDate(2026, 12, 15), 12, 0, 0, 0, std::chrono::minutes(0)))) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Must be read before SetFormatter replaces it, or the destructor would have nothing to
    // restore.
    saved_formatter_ = CurrencyFormatConverter::Formatter();
    CurrencyFormatConverter::SetFormatter(formatter_);
  }
  ~BalanceReportFixture() {
    CurrencyFormatConverter::SetFormatter(saved_formatter_);
    QLocale::setDefault(saved_locale_);
    journal_->Dispose();
  }

  // Writes main.journal (replacing an earlier one) and loads it.
  bool Load(const QByteArray& text) {
    QFile file(JournalPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(text);
    // Closing flushes the text to disk before the repository reads it.
    file.close();
    return WaitFor(journal_->LoadAsync(JournalPath())).IsOk();
  }

  QString JournalPath() const { return folder_.filePath(QStringLiteral("main.journal")); }
  QString FolderPath() const { return folder_.path(); }

 protected:
  QLocale saved_locale_;
  std::shared_ptr<ICurrencyFormatter> saved_formatter_;
  // Declared ahead of the repositories, so the folder is removed after they are destroyed.
  QTemporaryDir folder_;
  std::shared_ptr<LocalBus> bus_;
  std::shared_ptr<DesktopFileSystem> files_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<CurrencyFormatter> formatter_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<AccountRepo> accounts_;
  // Kept as the gated type so that tests can reach HoldNext, Release and FailWith.
  std::shared_ptr<GatedPriceRepo> prices_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  std::shared_ptr<SyncConfigRepo> config_;
  std::shared_ptr<FakeClock> clock_;
};

}  // namespace quintavel::testing
