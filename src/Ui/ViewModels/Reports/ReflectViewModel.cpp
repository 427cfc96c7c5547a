/*
 * Hosts a fixed row of reports, of which one is active, and loads only that one: when it is
 * selected, when asked to, and after a journal loads successfully. A load's failure is kept in a
 * slot at the report's own index, and the error shown is always looked up through the active
 * report. Names, reports and error slots therefore share one order.
 */
#include "Ui/ViewModels/Reports/ReflectViewModel.h"

#include <exception>
#include <utility>

#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"

namespace quintavel {

ReflectViewModel::ReflectViewModel(HostedReport net_worth, HostedReport spending,
                                   HostedReport trends, HostedReport income_expense,
                                   HostedReport cash_flow, HostedReport buffer,
                                   HostedReport gain_loss, std::shared_ptr<IBus> bus,
                                   QObject* parent)
    : ViewModelBase(parent),
      report_names_{QStringLiteral("Net Worth"), QStringLiteral("Spending"),
                    QStringLiteral("Trends"),    QStringLiteral("Income vs Expense"),
                    QStringLiteral("Cash Flow"), QStringLiteral("Buffer"),
                    QStringLiteral("Gain/Loss")},
      reports_{std::move(net_worth),      std::move(spending),  std::move(trends),
               std::move(income_expense), std::move(cash_flow), std::move(buffer),
               std::move(gain_loss)},
      bus_(std::move(bus)),
      active_report_(reports_[0].Object()) {
  // The handler captures this object, so the subscription's handle is held as a member.
  journal_loaded_ = bus_->Subscribe<JournalLoadedEvent>(
      [this](JournalLoadedEvent event) { return OnJournalLoaded(std::move(event)); });
}

void ReflectViewModel::SetSelectedReportIndex(int index) {
  if (index == selected_report_index_) return;
  OnPropertyChanging(QStringLiteral("SelectedReportIndex"));
  selected_report_index_ = index;
  // An index outside the range, such as -1, is still stored and announced, but the active report
  // stays and nothing loads.
  if (index >= 0 && index < kReportCount) {
    // Must come before the load, which finds its report through the active one.
    SetActiveReport(reports_[static_cast<std::size_t>(index)].Object());
    StartAsync(LoadActiveReportAsync());
  }
  OnPropertyChanged(QStringLiteral("SelectedReportIndex"));
}

void ReflectViewModel::SetActiveReport(QObject* report) {
  if (report == active_report_) return;
  OnPropertyChanging(QStringLiteral("ActiveReport"));
  // Taken before the switch because the text depends on the active report. Moving between two
  // reports without errors then announces no error change.
  const QString error_before = ActiveReportError();
  active_report_ = report;
  OnPropertyChanged(QStringLiteral("ActiveReport"));
  if (ActiveReportError() != error_before) OnPropertyChanged(QStringLiteral("ActiveReportError"));
}

QString ReflectViewModel::ActiveReportError() const {
  const int index = IndexOf(active_report_);
  return index < 0 ? QString() : report_errors_[static_cast<std::size_t>(index)];
}

QCoro::Task<> ReflectViewModel::LoadAsync() { co_await LoadActiveReportAsync(); }

QCoro::Task<> ReflectViewModel::LoadActiveReportAsync() {
  const int index = IndexOf(active_report_);
  // An active object that is not among the hosted reports gives a finished task instead of an
  // index of -1 into the arrays.
  if (index < 0) return CompletedTask();
  return LoadReportAsync(index);
}

QCoro::Task<> ReflectViewModel::OnJournalLoaded(JournalLoadedEvent event) {
  // After a failed journal load the active report keeps the figures it has.
  if (!event.Result.IsOk()) co_return;
  co_await LoadAsync();
}

QCoro::Task<> ReflectViewModel::LoadReportAsync(int index) {
  // Drops the previous attempt's message, so a load that succeeds leaves none behind.
  SetReportError(index, QString());
  try {
    co_await WhileAlive(reports_[static_cast<std::size_t>(index)].Report().LoadAsync());
  } catch (const ViewModelDestroyedException&) {
    // The hub went away: nothing is left to show it on.
    throw;
  } catch (const OperationCancelled&) {
    // A report that cancelled its own load has nothing to show.
  } catch (...) {
    // One report's fault stays with that report; whoever awaited the hub (a journal load, the
    // section being shown) goes on.
    SetReportError(index, ExceptionMessage(std::current_exception()));
  }
}

int ReflectViewModel::IndexOf(const QObject* report) const {
  if (report == nullptr) return -1;
  for (int i = 0; i < kReportCount; ++i) {
    // Compares object identity, so two reports of the same type would still be told apart.
    if (reports_[static_cast<std::size_t>(i)].Object() == report) return i;
  }
  return -1;
}

void ReflectViewModel::SetReportError(int index, QString message) {
  QString& error = report_errors_[static_cast<std::size_t>(index)];
  if (error == message) return;
  // Checked now, not when the load began, as the selection may have moved meanwhile. If report 2
  // fails while report 4 is shown, the message is stored silently and appears once report 2 is
  // selected again.
  const bool shown = IndexOf(active_report_) == index;
  if (shown) OnPropertyChanging(QStringLiteral("ActiveReportError"));
  error = std::move(message);
  if (shown) OnPropertyChanged(QStringLiteral("ActiveReportError"));
}

}  // namespace quintavel
