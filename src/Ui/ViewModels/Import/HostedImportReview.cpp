/*
 * Shows an import review inside its page and takes it away again, and carries a finished review on
 * to the journal and the records screen. The open flag and the review pointer change through
 * setters that return early on an equal value and announce on the page before and after a change.
 * The two static coroutines keep no reference to this object: they hold guarded pointers and look
 * at them again after a wait, as the page or the review may be gone by then.
 */
#include "Ui/ViewModels/Import/HostedImportReview.h"

#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/IBus.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

void HostedImportReview::Show(ImportReviewViewModel* review) {
  // The page is the context object, so Qt drops the connection when the page is destroyed.
  QObject::connect(review, &ImportReviewViewModel::CloseRequested, &page_,
                   [this](QObject*) { Close(); });
  // The review is in place before the page reports itself open, so a view reacting to the open
  // state finds it.
  SetReview(review);
  SetOpen(true);
}

void HostedImportReview::Close() {
  // Taken first because SetReview(nullptr) clears review_. A second Close finds nothing to change
  // or delete.
  ImportReviewViewModel* review = review_;
  SetOpen(false);
  SetReview(nullptr);
  if (review) review->deleteLater();
}

void HostedImportReview::SetOpen(bool open) {
  if (is_open_ == open) return;
  page_.OnPropertyChanging(QStringLiteral("IsReviewOpen"));
  is_open_ = open;
  page_.OnPropertyChanged(QStringLiteral("IsReviewOpen"));
}

void HostedImportReview::SetReview(ImportReviewViewModel* review) {
  if (review_ == review) return;
  page_.OnPropertyChanging(QStringLiteral("ReviewViewModel"));
  review_ = review;
  page_.OnPropertyChanged(QStringLiteral("ReviewViewModel"));
}

QCoro::Task<bool> HostedImportReview::ApplyAndAnnounceAsync(QPointer<QObject> page,
                                                            QPointer<ImportReviewViewModel> review,
                                                            std::shared_ptr<IBus> bus,
                                                            QString description) {
  if (!review) co_return false;
  QCoro::Task<bool> write = review->ApplyAsync();
  const bool written = co_await std::move(write);
  if (!written || !page) co_return false;
  QCoro::Task<> announce = AnnounceImportAsync(page, std::move(bus), std::move(description));
  co_await std::move(announce);
  co_return static_cast<bool>(page);
}

QCoro::Task<> HostedImportReview::AnnounceImportAsync(QPointer<QObject> page,
                                                      std::shared_ptr<IBus> bus,
                                                      QString description) {
  if (!bus) co_return;
  const JournalChangedEvent changed(description);
  QCoro::Task<> publish = bus->PublishCore(changed);
  co_await std::move(publish);
  if (!page) co_return;
  const NavigateToRecordsAfterImport show_records;
  QCoro::Task<> send = bus->SendAsync(show_records);
  co_await std::move(send);
}

}  // namespace quintavel
