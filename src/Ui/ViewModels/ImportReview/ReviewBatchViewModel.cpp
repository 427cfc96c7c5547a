/*
 * Turns one batch into the values QML shows for it: the divider text is built once in the
 * constructor, while the leading rows become variant maps anew on each read.
 */
#include "Ui/ViewModels/ImportReview/ReviewBatchViewModel.h"

#include <QVariantMap>
#include <utility>

#include "Domain/Entities/Record.h"

namespace quintavel {

ReviewBatchViewModel::~ReviewBatchViewModel() = default;

// The divider text is built from batch_, which is declared first and so already filled; the
// parameter has been moved from by then.
ReviewBatchViewModel::ReviewBatchViewModel(ReviewBatch batch,
                                           std::vector<ImportReviewRowViewModel*> rows,
                                           QObject* parent)
    : QObject(parent), batch_(std::move(batch)), divider_text_(BuildDividerText(batch_)) {
  rows_.setParent(this);
  rows_.Reset(std::move(rows));
}

// With the label "Mar 4", three items give "3 Mar 4 records here" and one gives "1 Mar 4 record
// here".
QString ReviewBatchViewModel::BuildDividerText(const ReviewBatch& batch) {
  if (!batch.LeadingInterleavedLabel) return QString();
  const std::size_t count = batch.LeadingInterleavedItems.size();
  return QString::number(count) + u' ' + *batch.LeadingInterleavedLabel + u' ' +
         (count == 1 ? QStringLiteral("record") : QStringLiteral("records")) +
         QStringLiteral(" here");
}

QVariantList ReviewBatchViewModel::InterleavedItemValues() const {
  QVariantList items;
  for (const PostingInterleavedItem& item : batch_.LeadingInterleavedItems) {
    items.append(QVariantMap{{QStringLiteral("date"), item.Date},
                             {QStringLiteral("payee"), item.Payee},
                             {QStringLiteral("amount"), QVariant::fromValue(item.Amount)}});
  }
  return items;
}

}  // namespace quintavel
