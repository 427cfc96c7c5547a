#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <vector>

namespace quintavel {

class ImportReviewViewModel;
class ReviewPeriodViewModel;

// The import review's periods laid out as one flat list for a virtualised ListView: a collapsed
// period is its band; an open one is its header, then per batch its divider (when it has one)
// and its rows, then its footer. Only the entries that changed are removed and inserted when the
// review replaces, moves, opens or closes periods, so a toggled choice keeps every delegate.
class ReviewListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quintavel::ImportReviewViewModel* review READ Review WRITE SetReview NOTIFY
                 reviewChanged FINAL)

 public:
  enum class Kind { Band = 0, Header = 1, Divider = 2, Row = 3, Footer = 4 };
  Q_ENUM(Kind)
  enum Role { KindRole = Qt::UserRole + 1, SubjectRole, PeriodRole };

  explicit ReviewListModel(QObject* parent = nullptr);

  ImportReviewViewModel* Review() const { return review_; }
  void SetReview(ImportReviewViewModel* review);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  struct Entry {
    Kind EntryKind;
    // The period, batch or row the entry shows.
    QObject* Subject;
    ReviewPeriodViewModel* Period;
    bool operator==(const Entry&) const = default;
  };
  const std::vector<Entry>& Entries() const { return entries_; }

 signals:
  void reviewChanged();

 private:
  void Refresh();
  std::vector<Entry> Build();
  void Watch(ReviewPeriodViewModel* period);

  QPointer<ImportReviewViewModel> review_;
  std::vector<Entry> entries_;
  // The periods whose opening, closing and batches this model follows.
  QSet<const QObject*> watched_;
};

}  // namespace quintavel
