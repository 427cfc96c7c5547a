#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/ImportReview/ReviewGroup.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewRowViewModel.h"
#include "Ui/ViewModels/ImportReview/ReviewBatchViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One period of the import review (a day, a week or a month): its label and summary, the bank's
// and the journal's balance at its end, its batches, and whether it is collapsed.
//
// The review keeps a period's object across recalculations while the period holds the same rows
// (a toggled choice changes balances, not rows), so the view does not rebuild its rows; Refresh
// then brings the balances and batches up to date and announces what changed.
class ReviewPeriodViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Periods are made by the import review")
  Q_PROPERTY(QString label READ Label CONSTANT FINAL)
  Q_PROPERTY(QString labelTooltip READ LabelTooltip CONSTANT FINAL)
  Q_PROPERTY(QString summaryText READ SummaryText CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* periodRows READ PeriodRowsModel CONSTANT FINAL)
  Q_PROPERTY(QList<QObject*> batches READ BatchObjects NOTIFY batchesChanged FINAL)
  Q_PROPERTY(QVariant bankEndBalance READ BankEndBalanceValue NOTIFY bankEndBalanceChanged FINAL)
  Q_PROPERTY(QVariant ourEndBalance READ OurEndBalanceValue NOTIFY ourEndBalanceChanged FINAL)
  Q_PROPERTY(QVariant diff READ DiffValue NOTIFY diffChanged FINAL)
  Q_PROPERTY(bool hasDiscrepancy READ HasDiscrepancy NOTIFY hasDiscrepancyChanged FINAL)
  Q_PROPERTY(bool hasRunningBalance READ HasRunningBalance NOTIFY hasRunningBalanceChanged FINAL)
  Q_PROPERTY(bool isInterleaved READ IsInterleaved NOTIFY isInterleavedChanged FINAL)
  Q_PROPERTY(
      QString interleavedTooltip READ InterleavedTooltipText NOTIFY interleavedTooltipChanged FINAL)
  Q_PROPERTY(bool isCollapsed READ IsCollapsed WRITE SetIsCollapsed NOTIFY isCollapsedChanged FINAL)
  Q_PROPERTY(quintavel::Command* toggleCollapseCommand READ ToggleCollapseCommand CONSTANT FINAL)

 public:
  // `rows`: the models of the group's rows, in order. Starts collapsed when every row matched and
  // the end balances agree.
  ReviewPeriodViewModel(const ReviewGroup& group, std::vector<ImportReviewRowViewModel*> rows,
                        QObject* parent = nullptr);

  // "3 records, 2 matched, 1 new": the count, then the matched, new, conflict (journal-only rows
  // included) and updated counts that are above zero.
  static QString BuildSummaryText(const ReviewGroup& group);

  // Whether the group holds exactly these row models under this label, so this period can show
  // it through Refresh.
  bool Shows(const ReviewGroup& group, const std::vector<ImportReviewRowViewModel*>& rows) const;
  // Takes the group's balances, interleaved dates and batches; batches of the same rows and
  // dividers keep their objects.
  void Refresh(const ReviewGroup& group);

  const QString& Label() const { return label_; }
  std::vector<ImportReviewRowViewModel*> PeriodRows() const { return period_rows_.Typed(); }
  ObjectListModel* PeriodRowsModel() { return &period_rows_; }
  const std::vector<ReviewBatchViewModel*>& Batches() const { return batches_; }
  QList<QObject*> BatchObjects() const { return {batches_.begin(), batches_.end()}; }
  Decimal BankEndBalance() const { return bank_end_balance_; }
  Decimal OurEndBalance() const { return our_end_balance_; }
  const std::optional<QString>& InterleavedDatesLabel() const { return interleaved_dates_; }
  const QString& SummaryText() const { return summary_text_; }
  Decimal Diff() const { return bank_end_balance_ - our_end_balance_; }
  bool HasDiscrepancy() const { return has_running_balance_ && !Diff().IsZero(); }
  bool IsInterleaved() const { return batches_.size() > 1; }
  std::optional<QString> InterleavedTooltip() const;
  std::optional<QString> LabelTooltipOrNone() const;

  bool HasRunningBalance() const { return has_running_balance_; }
  void SetHasRunningBalance(bool value);
  bool IsCollapsed() const { return is_collapsed_; }
  void SetIsCollapsed(bool collapsed);
  Command* ToggleCollapseCommand();

  QString LabelTooltip() const { return LabelTooltipOrNone().value_or(QString()); }
  QString InterleavedTooltipText() const { return InterleavedTooltip().value_or(QString()); }
  QVariant BankEndBalanceValue() const { return QVariant::fromValue(bank_end_balance_); }
  QVariant OurEndBalanceValue() const { return QVariant::fromValue(our_end_balance_); }
  QVariant DiffValue() const { return QVariant::fromValue(Diff()); }

 signals:
  void batchesChanged();
  void bankEndBalanceChanged();
  void ourEndBalanceChanged();
  void diffChanged();
  void hasDiscrepancyChanged();
  void hasRunningBalanceChanged();
  void isInterleavedChanged();
  void interleavedTooltipChanged();
  void isCollapsedChanged();

 private:
  std::vector<ReviewBatchViewModel*> MakeBatches(const ReviewGroup& group);

  QString label_;
  ObjectList<ImportReviewRowViewModel> period_rows_{ObjectListModel::Ownership::Borrowing};
  std::vector<ReviewBatchViewModel*> batches_;
  Decimal bank_end_balance_;
  Decimal our_end_balance_;
  std::optional<QString> interleaved_dates_;
  QString summary_text_;
  bool has_running_balance_ = false;
  bool is_collapsed_ = false;
  Command* toggle_collapse_command_ = nullptr;
};

}  // namespace quintavel
