#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <concepts>
#include <memory>

#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Ui/ViewModels/Reports/IReportViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

struct JournalLoadedEvent;

// One report as the hub holds it: the object its view is chosen by, and its load.
class HostedReport {
 public:
  template <class T>
  requires std::derived_from<T, QObject> && std::derived_from<T, IReportViewModel> HostedReport(
      std::shared_ptr<T> report)  // NOLINT(google-explicit-constructor)
      : object_(report), report_(report) {}

  QObject* Object() const { return object_.get(); }
  IReportViewModel& Report() const { return *report_; }

 private:
  std::shared_ptr<QObject> object_;
  std::shared_ptr<IReportViewModel> report_;
};

// The Reflect section: seven reports, one of them on screen. Only the report on screen loads:
// when it is picked, when the section is shown and after every successful journal load. A
// report that is not on screen keeps its last figures until it is picked again.
//
// A report's load that throws does not stop anything else: the hub keeps the message with that
// report (`ActiveReportError` while it is on screen) until its next load through the hub, and a
// journal load goes on to its other handlers.
class ReflectViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(QStringList reportNames READ ReportNames CONSTANT FINAL)
  Q_PROPERTY(int selectedReportIndex READ SelectedReportIndex WRITE SetSelectedReportIndex NOTIFY
                 selectedReportIndexChanged FINAL)
  Q_PROPERTY(QObject* activeReport READ ActiveReport WRITE SetActiveReport NOTIFY
                 activeReportChanged FINAL)
  Q_PROPERTY(QString activeReportError READ ActiveReportError NOTIFY activeReportErrorChanged FINAL)

 public:
  static constexpr int kReportCount = 7;

  // The reports in selector order: net worth, spending breakdown, spending trends, income versus
  // expense, cash flow, days of buffering, gain and loss. Loads nothing.
  ReflectViewModel(HostedReport net_worth, HostedReport spending, HostedReport trends,
                   HostedReport income_expense, HostedReport cash_flow, HostedReport buffer,
                   HostedReport gain_loss, std::shared_ptr<IBus> bus, QObject* parent = nullptr);

  const QStringList& ReportNames() const { return report_names_; }
  int SelectedReportIndex() const { return selected_report_index_; }
  // An index of a report makes it the active one and starts its load; any other index is kept
  // but changes nothing else (a selector that clears its selection sets -1).
  void SetSelectedReportIndex(int index);
  QObject* ActiveReport() const { return active_report_; }
  void SetActiveReport(QObject* report);
  // The message of the active report's last failed load through the hub; empty otherwise.
  QString ActiveReportError() const;

  // Loads the active report; what the section does each time it is shown.
  QCoro::Task<> LoadAsync();
  // The active report's load, with its failure kept as ActiveReportError rather than thrown;
  // nothing for an object that is none of the seven.
  QCoro::Task<> LoadActiveReportAsync();

 signals:
  void selectedReportIndexChanged();
  void activeReportChanged();
  void activeReportErrorChanged();

 private:
  QCoro::Task<> OnJournalLoaded(JournalLoadedEvent event);
  QCoro::Task<> LoadReportAsync(int index);
  int IndexOf(const QObject* report) const;
  void SetReportError(int index, QString message);

  QStringList report_names_;
  std::array<HostedReport, kReportCount> reports_;
  std::array<QString, kReportCount> report_errors_;
  std::shared_ptr<IBus> bus_;
  Subscriber journal_loaded_;
  int selected_report_index_ = 0;
  // Held, not owned: the view may set any object.
  QPointer<QObject> active_report_;
};

}  // namespace quintavel
