#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <vector>

#include "Domain/ImportReview/ReviewGroup.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewRowViewModel.h"

namespace quintavel {

// A run of a review period's rows that the bank booked without rows of other days in between,
// with the divider naming the other days' rows booked just before it. Fixed once made.
class ReviewBatchViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Batches are made by their review period")
  Q_PROPERTY(quintavel::ObjectListModel* rows READ RowsModel CONSTANT FINAL)
  Q_PROPERTY(QString dividerText READ DividerText CONSTANT FINAL)
  Q_PROPERTY(bool hasLeadingInterleaved READ HasLeadingInterleaved CONSTANT FINAL)
  // Maps of date (QDate), payee and amount (Decimal).
  Q_PROPERTY(QVariantList interleavedItems READ InterleavedItemValues CONSTANT FINAL)

 public:
  ReviewBatchViewModel(ReviewBatch batch, std::vector<ImportReviewRowViewModel*> rows,
                       QObject* parent = nullptr);
  // Out of line: what it holds is complete only where it is made.
  ~ReviewBatchViewModel() override;

  // "" without leading rows, else their count, the label and "record" or "records" + " here".
  static QString BuildDividerText(const ReviewBatch& batch);

  const ReviewBatch& Batch() const { return batch_; }
  std::vector<ImportReviewRowViewModel*> Rows() const { return rows_.Typed(); }
  ObjectListModel* RowsModel() { return &rows_; }
  const QString& DividerText() const { return divider_text_; }
  bool HasLeadingInterleaved() const { return batch_.LeadingInterleavedLabel.has_value(); }
  const std::vector<PostingInterleavedItem>& InterleavedItems() const {
    return batch_.LeadingInterleavedItems;
  }
  QVariantList InterleavedItemValues() const;

 private:
  ReviewBatch batch_;
  ObjectList<ImportReviewRowViewModel> rows_{ObjectListModel::Ownership::Borrowing};
  QString divider_text_;
};

}  // namespace quintavel
