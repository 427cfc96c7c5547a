/*
 * Flattens a review's periods, batches and rows into one list and keeps it in step by comparing
 * the old entries with newly built ones. The group list's signals, connected in SetReview, lead to
 * Refresh, which has Build make the new entries and then tells the views only about the part that
 * differs. Build also passes the periods it meets to Watch, so a new period is followed from the
 * refresh that first shows it. Entries hold plain pointers, which is why changes must be applied
 * as soon as they are signalled.
 */
#include "Ui/Views/ImportReview/ReviewListModel.h"

#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"
#include "Ui/ViewModels/ImportReview/ReviewBatchViewModel.h"
#include "Ui/ViewModels/ImportReview/ReviewPeriodViewModel.h"

namespace quintavel {

ReviewListModel::ReviewListModel(QObject* parent) : QAbstractListModel(parent) {}

void ReviewListModel::SetReview(ImportReviewViewModel* review) {
  if (review_ == review) return;
  if (review_) {
    // The old review and its periods are disconnected before the switch; otherwise they would go
    // on refreshing a list that no longer shows them.
    disconnect(review_->GroupsModel(), nullptr, this, nullptr);
    disconnect(review_, nullptr, this, nullptr);
    for (ReviewPeriodViewModel* period : review_->Groups().Typed()) {
      disconnect(period, nullptr, this, nullptr);
    }
    watched_.clear();
  }
  review_ = review;
  if (review_) {
    ObjectListModel* groups = review_->GroupsModel();
    // Synchronously: the list never holds a period (or its rows) that the review let go.
    connect(groups, &QAbstractItemModel::rowsInserted, this, &ReviewListModel::Refresh);
    connect(groups, &QAbstractItemModel::rowsRemoved, this, &ReviewListModel::Refresh);
    connect(groups, &QAbstractItemModel::rowsMoved, this, &ReviewListModel::Refresh);
    connect(groups, &QAbstractItemModel::modelReset, this, &ReviewListModel::Refresh);
    connect(groups, &QAbstractItemModel::layoutChanged, this, &ReviewListModel::Refresh);
    // The review's own part is already destroyed when this signal comes, so the list is emptied
    // without asking it for anything.
    connect(review_, &QObject::destroyed, this, [this] {
      beginResetModel();
      entries_.clear();
      endResetModel();
    });
  }
  Refresh();
  emit reviewChanged();
}

void ReviewListModel::Watch(ReviewPeriodViewModel* period) {
  // Build runs on every refresh, so without this test a period would gain another set of
  // connections each time, and one toggle would refresh the list many times over.
  if (watched_.contains(period)) return;
  watched_.insert(period);
  connect(period, &ReviewPeriodViewModel::isCollapsedChanged, this, &ReviewListModel::Refresh);
  connect(period, &ReviewPeriodViewModel::batchesChanged, this, &ReviewListModel::Refresh);
  // The address is forgotten when the period dies, so that a later period created at the same
  // address is connected too.
  connect(period, &QObject::destroyed, this, [this](QObject* gone) { watched_.remove(gone); });
}

std::vector<ReviewListModel::Entry> ReviewListModel::Build() {
  std::vector<Entry> entries;
  if (!review_) return entries;
  for (ReviewPeriodViewModel* period : review_->Groups().Typed()) {
    Watch(period);
    if (period->IsCollapsed()) {
      // The band, header and footer all have the period as their subject; the kind is what tells
      // them apart when entries are compared.
      entries.push_back({Kind::Band, period, period});
      continue;
    }
    entries.push_back({Kind::Header, period, period});
    for (ReviewBatchViewModel* batch : period->Batches()) {
      if (batch->HasLeadingInterleaved()) entries.push_back({Kind::Divider, batch, period});
      for (ImportReviewRowViewModel* row : batch->Rows()) {
        entries.push_back({Kind::Row, row, period});
      }
    }
    entries.push_back({Kind::Footer, period, period});
  }
  return entries;
}

void ReviewListModel::Refresh() {
  std::vector<Entry> next = Build();
  // Keep the common start and end; replace what lies between.
  std::size_t prefix = 0;
  while (prefix < entries_.size() && prefix < next.size() && entries_[prefix] == next[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  // The suffix may use only what the prefix left over, or an entry could be counted in both and
  // the middle sizes would go below zero.
  while (suffix < entries_.size() - prefix && suffix < next.size() - prefix &&
         entries_[entries_.size() - 1 - suffix] == next[next.size() - 1 - suffix]) {
    ++suffix;
  }
  // With old entries A B C D and new ones A X D, prefix and suffix are both 1, so rows 1 to 2 are
  // removed and one row is inserted at 1.
  const auto old_middle = static_cast<int>(entries_.size() - prefix - suffix);
  const auto new_middle = static_cast<int>(next.size() - prefix - suffix);
  const int first = static_cast<int>(prefix);
  // The removal is complete before the insertion begins, because views need the row count to match
  // after each begin and end pair. An empty range is skipped, as its last row would lie before its
  // first.
  if (old_middle > 0) {
    beginRemoveRows({}, first, first + old_middle - 1);
    entries_.erase(entries_.begin() + first, entries_.begin() + first + old_middle);
    endRemoveRows();
  }
  if (new_middle > 0) {
    beginInsertRows({}, first, first + new_middle - 1);
    entries_.insert(entries_.begin() + first, next.begin() + first,
                    next.begin() + first + new_middle);
    endInsertRows();
  }
}

int ReviewListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant ReviewListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Entry& entry = entries_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case KindRole:
      return static_cast<int>(entry.EntryKind);
    case SubjectRole:
      return QVariant::fromValue(entry.Subject);
    case PeriodRole:
      return QVariant::fromValue<QObject*>(entry.Period);
    default:
      return {};
  }
}

QHash<int, QByteArray> ReviewListModel::roleNames() const {
  return {{KindRole, "kind"}, {SubjectRole, "subject"}, {PeriodRole, "period"}};
}

}  // namespace quintavel
