/*
 * Turns the account paths of a journal about to be created into editable rows, then passes the
 * rows' current paths to the callback given at construction. The constructor fills the rows once;
 * each confirm reads them afresh, so edits made after a failed attempt are included in the next.
 */
#include "Ui/ViewModels/Import/NewJournalAccountReviewViewModel.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quintavel {

NewJournalAccountReviewViewModel::NewJournalAccountReviewViewModel(QStringList account_paths,
                                                                   QString source_label,
                                                                   ConfirmFn confirm,
                                                                   QObject* parent)
    : ViewModelBase(parent), source_label_(std::move(source_label)), confirm_(std::move(confirm)) {
  // Sorts this object's own copy; paths that compare equal keep their given order.
  std::stable_sort(
      account_paths.begin(), account_paths.end(),
      [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
  std::vector<AccountReviewItem*> rows;
  rows.reserve(static_cast<std::size_t>(account_paths.size()));
  for (const QString& path : account_paths) rows.push_back(AccountReviewItem::FromPath(path));
  accounts_.Reset(std::move(rows));
}

NewJournalAccountReviewViewModel::~NewJournalAccountReviewViewModel() = default;

AsyncCommand* NewJournalAccountReviewViewModel::ConfirmCommand() {
  return EnsureAsyncCommand(confirm_command_, [this] { return ConfirmAsync(); });
}

// Paths come in the sorted row order, not the caller's: given "b", "a", the unedited result is
// "a", "b". Pairing with the source paths by index needs that same order.
QStringList NewJournalAccountReviewViewModel::FullPaths() const {
  QStringList paths;
  for (const AccountReviewItem* row : accounts_.Typed()) paths.append(row->FullPath());
  return paths;
}

QCoro::Task<> NewJournalAccountReviewViewModel::ConfirmAsync() {
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  try {
    // With an empty callback, confirming only clears the previous error.
    if (confirm_) {
      QCoro::Task<> confirmed = WhileAlive(confirm_(FullPaths()));
      co_await std::move(confirmed);
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to create journal: ")));
  }
  // Runs after success and failure alike, because the catch does not rethrow.
  SetIsLoading(false);
}

void NewJournalAccountReviewViewModel::SetErrorMessage(std::optional<QString> message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

void NewJournalAccountReviewViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

}  // namespace quintavel
