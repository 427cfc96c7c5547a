#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IRecordRepo;

// What the import screens that fetch rows for a date window share (SimpleFIN, the YNAB web API,
// the companion tool's bank screen): "Ignore before" and "Ignore after", each a check box and a
// date box. A date box shows "yyyy-MM-dd", or "" for none; a typed text that is not such a date
// clears the date.
class ImportDateFilterViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool ignoreBeforeEnabled READ IgnoreBeforeEnabled WRITE SetIgnoreBeforeEnabled NOTIFY
                 ignoreBeforeEnabledChanged FINAL)
  // "yyyy-MM-dd", or "" for none.
  Q_PROPERTY(QString ignoreBeforeDate READ IgnoreBeforeDateText WRITE SetIgnoreBeforeDateText NOTIFY
                 ignoreBeforeDateChanged FINAL)
  Q_PROPERTY(bool ignoreAfterEnabled READ IgnoreAfterEnabled WRITE SetIgnoreAfterEnabled NOTIFY
                 ignoreAfterEnabledChanged FINAL)
  Q_PROPERTY(QString ignoreAfterDate READ IgnoreAfterDateText WRITE SetIgnoreAfterDateText NOTIFY
                 ignoreAfterDateChanged FINAL)

 public:
  bool IgnoreBeforeEnabled() const { return ignore_before_enabled_; }
  void SetIgnoreBeforeEnabled(bool enabled);
  const std::optional<QDate>& IgnoreBeforeDate() const { return ignore_before_date_; }
  void SetIgnoreBeforeDate(std::optional<QDate> date);
  QString IgnoreBeforeDateText() const;
  void SetIgnoreBeforeDateText(const QString& text);
  bool IgnoreAfterEnabled() const { return ignore_after_enabled_; }
  void SetIgnoreAfterEnabled(bool enabled);
  const std::optional<QDate>& IgnoreAfterDate() const { return ignore_after_date_; }
  void SetIgnoreAfterDate(std::optional<QDate> date);
  QString IgnoreAfterDateText() const;
  void SetIgnoreAfterDateText(const QString& text);

  // The bounds in force: a bound's date while its box is ticked, otherwise none.
  std::optional<QDate> ActiveIgnoreBefore() const;
  std::optional<QDate> ActiveIgnoreAfter() const;

 signals:
  void ignoreBeforeEnabledChanged();
  void ignoreBeforeDateChanged();
  void ignoreAfterEnabledChanged();
  void ignoreAfterDateChanged();

 protected:
  explicit ImportDateFilterViewModel(QObject* parent = nullptr);

  // The window a screen opens with: both bounds ticked, from
  // ImportDateFilterDefaults::ComputeIgnoreBeforeDate to today.
  void ResetDateFilter(std::optional<QDate> earliest_record, QDate today);
  // The same window from the journal's earliest record to today; a journal that cannot tell its
  // earliest record (or none) counts as empty.
  QCoro::Task<> ResetDateFilterFromJournalAsync(std::shared_ptr<IRecordRepo> records);

 private:
  bool ignore_before_enabled_ = false;
  std::optional<QDate> ignore_before_date_;
  bool ignore_after_enabled_ = false;
  std::optional<QDate> ignore_after_date_;
};

}  // namespace quintavel
