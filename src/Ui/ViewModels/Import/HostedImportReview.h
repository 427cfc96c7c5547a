#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <memory>

#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel {

class IBus;
class ViewModelBase;

// The import review a page opens inside itself, behind the page's "IsReviewOpen" and
// "ReviewViewModel" properties (announced on the page). Lives as long as its page.
class HostedImportReview {
 public:
  explicit HostedImportReview(ViewModelBase& page) : page_(page) {}
  HostedImportReview(const HostedImportReview&) = delete;
  HostedImportReview& operator=(const HostedImportReview&) = delete;

  bool IsOpen() const { return is_open_; }
  ImportReviewViewModel* Review() const { return review_; }

  // Shows `review`, a child of the page; its close request closes it.
  void Show(ImportReviewViewModel* review);
  // The page lets go of the review before it goes. The review may be inside one of its own
  // commands (its apply ends here): it is deleted once that has returned.
  void Close();
  void SetOpen(bool open);

  // Writes the review's choices, then announces the import as AnnounceImportAsync does. False
  // when nothing was written (the review stays open with its error and the user's choices) or
  // `page` was destroyed meanwhile.
  static QCoro::Task<bool> ApplyAndAnnounceAsync(QPointer<QObject> page,
                                                 QPointer<ImportReviewViewModel> review,
                                                 std::shared_ptr<IBus> bus, QString description);
  // After a review wrote its records: the journal changed (`description` is its commit message),
  // and the records are shown unless `page` was destroyed meanwhile. Nothing without a bus.
  static QCoro::Task<> AnnounceImportAsync(QPointer<QObject> page, std::shared_ptr<IBus> bus,
                                           QString description);

 private:
  void SetReview(ImportReviewViewModel* review);

  ViewModelBase& page_;
  bool is_open_ = false;
  QPointer<ImportReviewViewModel> review_;
};

}  // namespace quintavel
