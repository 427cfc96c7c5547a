/*
 * Holds the lower and upper date bound of an import, each as a tick and an optional date kept
 * apart from each other. Typed text passes through ImportDateFilterDefaults into the date setters,
 * and readers of the window use the two Active methods, which combine tick and date. The reset
 * methods fill in both bounds, the asynchronous one after asking the journal for its first record.
 */
#include "Ui/ViewModels/Import/ImportDateFilterViewModel.h"

#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Ui/ViewModels/Import/ImportDateFilterDefaults.h"

namespace quintavel {

ImportDateFilterViewModel::ImportDateFilterViewModel(QObject* parent) : ViewModelBase(parent) {}

void ImportDateFilterViewModel::SetIgnoreBeforeEnabled(bool enabled) {
  SetProperty(ignore_before_enabled_, enabled, QStringLiteral("IgnoreBeforeEnabled"));
}

void ImportDateFilterViewModel::SetIgnoreBeforeDate(std::optional<QDate> date) {
  SetProperty(ignore_before_date_, std::move(date), QStringLiteral("IgnoreBeforeDate"));
}

QString ImportDateFilterViewModel::IgnoreBeforeDateText() const {
  return ImportDateFilterDefaults::DateText(ignore_before_date_);
}

void ImportDateFilterViewModel::SetIgnoreBeforeDateText(const QString& text) {
  // Unreadable text stores no date but leaves the tick alone, so a ticked box without a date sets
  // no bound.
  SetIgnoreBeforeDate(ImportDateFilterDefaults::ParseDateText(text));
}

void ImportDateFilterViewModel::SetIgnoreAfterEnabled(bool enabled) {
  SetProperty(ignore_after_enabled_, enabled, QStringLiteral("IgnoreAfterEnabled"));
}

void ImportDateFilterViewModel::SetIgnoreAfterDate(std::optional<QDate> date) {
  SetProperty(ignore_after_date_, std::move(date), QStringLiteral("IgnoreAfterDate"));
}

QString ImportDateFilterViewModel::IgnoreAfterDateText() const {
  return ImportDateFilterDefaults::DateText(ignore_after_date_);
}

void ImportDateFilterViewModel::SetIgnoreAfterDateText(const QString& text) {
  SetIgnoreAfterDate(ImportDateFilterDefaults::ParseDateText(text));
}

std::optional<QDate> ImportDateFilterViewModel::ActiveIgnoreBefore() const {
  // Unticking hides the date without erasing it, so ticking again brings the same bound back.
  return ignore_before_enabled_ ? ignore_before_date_ : std::nullopt;
}

std::optional<QDate> ImportDateFilterViewModel::ActiveIgnoreAfter() const {
  return ignore_after_enabled_ ? ignore_after_date_ : std::nullopt;
}

void ImportDateFilterViewModel::ResetDateFilter(std::optional<QDate> earliest_record, QDate today) {
  SetIgnoreBeforeDate(ImportDateFilterDefaults::ComputeIgnoreBeforeDate(earliest_record, today));
  SetIgnoreBeforeEnabled(true);
  SetIgnoreAfterDate(today);
  SetIgnoreAfterEnabled(true);
}

QCoro::Task<> ImportDateFilterViewModel::ResetDateFilterFromJournalAsync(
    std::shared_ptr<IRecordRepo> records) {
  std::optional<QDate> earliest;
  if (records) {
    try {
      QCoro::Task<std::optional<QDate>> read_earliest =
          WhileAlive(records->GetEarliestDateAsync(LifetimeToken()));
      earliest = co_await std::move(read_earliest);
    } catch (const OperationCancelled&) {
      // Cancellation leaves the coroutine here, so the filter is not reset; another failure merely
      // counts as no earliest record.
      throw;
    } catch (...) {
      earliest = std::nullopt;
    }
  }
  // Read after the wait, so the window ends on the day the reset really happens.
  const QDate today = QDate::currentDate();
  ResetDateFilter(earliest, today);
}

}  // namespace quintavel
