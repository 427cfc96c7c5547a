#include "Ui/Controls/RowEditing.h"

#include <QPointer>
#include <QSet>
#include <utility>

#include "Ui/ViewModels/Accounts/AccountRowViewModel.h"
#include "Ui/ViewModels/Plan/CategoryGroupViewModel.h"
#include "Ui/ViewModels/Plan/CategoryRowViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

namespace {

// Rows whose save is running (UI thread only).
QSet<const QObject*>& PendingCommits() {
  static QSet<const QObject*> pending;
  return pending;
}

// Takes the row out of the pending set however the commit ends.
class PendingCommit {
 public:
  explicit PendingCommit(const QObject* row) : row_(row) { PendingCommits().insert(row_); }
  ~PendingCommit() { PendingCommits().remove(row_); }
  PendingCommit(const PendingCommit&) = delete;
  PendingCommit& operator=(const PendingCommit&) = delete;

 private:
  const QObject* row_;
};

QCoro::Task<> Discard(QCoro::Task<bool> task) { co_await std::move(task); }

}  // namespace

bool RowEditing::IsRenameable(const QObject* row) {
  return qobject_cast<const AccountRowViewModel*>(row) != nullptr ||
         qobject_cast<const CategoryGroupViewModel*>(row) != nullptr ||
         qobject_cast<const CategoryRowViewModel*>(row) != nullptr;
}

bool RowEditing::IsEditing(const QObject* row) {
  if (const auto* account = qobject_cast<const AccountRowViewModel*>(row)) {
    return account->IsEditing();
  }
  if (const auto* group = qobject_cast<const CategoryGroupViewModel*>(row)) {
    return group->IsEditing();
  }
  if (const auto* category = qobject_cast<const CategoryRowViewModel*>(row)) {
    return category->IsEditing();
  }
  return false;
}

QCoro::Task<bool> RowEditing::CommitAsync(QObject* row, QString text) {
  if (!IsRenameable(row) || PendingCommits().contains(row)) co_return false;
  text = text.trimmed();
  if (text.isEmpty()) {
    Cancel(row);
    co_return false;
  }
  const PendingCommit pending(row);
  if (auto* account = qobject_cast<AccountRowViewModel*>(row)) {
    co_return co_await account->CommitNameAsync(std::move(text));
  }
  if (auto* group = qobject_cast<CategoryGroupViewModel*>(row)) {
    co_return co_await group->CommitNameAsync(std::move(text));
  }
  if (auto* category = qobject_cast<CategoryRowViewModel*>(row)) {
    co_return co_await category->CommitNameAsync(std::move(text));
  }
  co_return false;
}

void RowEditing::Cancel(QObject* row) {
  if (PendingCommits().contains(row)) return;
  if (auto* account = qobject_cast<AccountRowViewModel*>(row)) account->CancelEdit();
  // A group brings back its name; a category that was never saved also leaves the plan.
  if (auto* group = qobject_cast<CategoryGroupViewModel*>(row)) group->cancelEdit();
  if (auto* category = qobject_cast<CategoryRowViewModel*>(row)) category->cancelEdit();
}

void RowEditing::commit(QObject* row, const QString& text) {
  ViewModelBase::StartAsync(Discard(CommitAsync(row, text)));
}

void RowEditing::commitIfEditing(QObject* row, const QString& text) {
  if (!IsEditing(row)) return;
  commit(row, text);
}

}  // namespace quintavel
