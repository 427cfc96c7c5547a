/*
 * Runs two chained asynchronous steps and then the rename. A change of field or find text cancels
 * the previous lookup and starts a delayed one, whose result replaces the suggestions and drops
 * the chosen value. Choosing a value loads the records that carry it into the preview. Late
 * results are rejected by a cancellation token for lookups and by a generation number for
 * previews, while a shared counter tells how many of both are still running.
 */
#include "Ui/ViewModels/Register/BulkRenameViewModel.h"

#include <chrono>

#include "Application/Contracts/IBulkRenameService.h"
#include "Common/Exceptions.h"
#include "Common/Tasks.h"
#include "Domain/Entities/Record.h"

namespace quintavel {

namespace {
// A lookup waits this long before it queries, so typing several letters quickly does not need a
// query for every letter.
constexpr std::chrono::milliseconds kLookupDelay{150};

// Counts a running lookup for as long as it runs, also when the view model is gone.
class LookupGuard {
 public:
  // Shares ownership of the counter, so the decrement in the destructor stays valid if the view
  // model is destroyed first. The destructor runs on early returns and exceptions too, which keeps
  // the count balanced.
  explicit LookupGuard(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
  ~LookupGuard() { --*count_; }
  // A copy would decrement a second time for a single increment.
  LookupGuard(const LookupGuard&) = delete;
  LookupGuard& operator=(const LookupGuard&) = delete;

 private:
  std::shared_ptr<int> count_;
};
}  // namespace

BulkRenamePreviewItem BulkRenamePreviewItem::From(const Record& record, const QString& field) {
  BulkRenamePreviewItem item;
  item.DateText = record.Date.toString(QStringLiteral("yyyy-MM-dd"));
  // These strings must match the scope options set in the constructor. Another field leaves
  // FieldValue empty, as does a record without a primary account or memo.
  if (field == QStringLiteral("Payees")) {
    item.FieldValue = record.Payee;
  } else if (field == QStringLiteral("Accounts")) {
    const std::optional<AccountPath> primary = record.PrimaryAccount();
    item.FieldValue = primary ? primary->ToString() : QString();
  } else if (field == QStringLiteral("Memos")) {
    item.FieldValue = record.Memo().value_or(QString());
  }
  return item;
}

BulkRenameViewModel::BulkRenameViewModel(std::shared_ptr<IBulkRenameService> service,
                                         QObject* parent)
    : ViewModelBase(parent),
      service_(std::move(service)),
      scope_options_(
          {QStringLiteral("Payees"), QStringLiteral("Accounts"), QStringLiteral("Memos")}),
      preview_records_(new ValueListModel<BulkRenamePreviewItem>(
          {{"dateText", [](const BulkRenamePreviewItem& item) { return QVariant(item.DateText); }},
           {"fieldValue",
            [](const BulkRenamePreviewItem& item) { return QVariant(item.FieldValue); }}},
          this)) {}

QString BulkRenameViewModel::CurrentScope() const {
  // An index outside the list, such as -1 for no selection in a combo box, gives an empty scope
  // instead of reading out of bounds.
  if (selected_scope_index_ < 0 || selected_scope_index_ >= scope_options_.size()) return {};
  return scope_options_[selected_scope_index_];
}

void BulkRenameViewModel::SetSelectedScopeIndex(int index) {
  if (!SetProperty(selected_scope_index_, index, QStringLiteral("SelectedScopeIndex"))) return;
  ScheduleLookup();
}

void BulkRenameViewModel::SetFindText(const QString& text) {
  if (!SetProperty(find_text_, text, QStringLiteral("FindText"))) return;
  ScheduleLookup();
}

void BulkRenameViewModel::SetReplaceText(const QString& text) {
  SetProperty(replace_text_, text, QStringLiteral("ReplaceText"), {QStringLiteral("CanRename")});
  // The command keeps its own enabled state, so it has to be told apart from the CanRename
  // property. It is null until RenameCommand is first called.
  if (rename_command_) rename_command_->NotifyCanExecuteChanged();
}

QVariant BulkRenameViewModel::SelectedValueVariant() const {
  return selected_value_ ? QVariant(*selected_value_) : QVariant();
}

void BulkRenameViewModel::SetSelectedValueVariant(const QVariant& value) {
  // QML's undefined and null both mean that no value is chosen, which differs from choosing an
  // empty text.
  if (!value.isValid() || value.isNull()) {
    SetSelectedValue(std::nullopt);
    return;
  }
  SetSelectedValue(value.toString());
}

void BulkRenameViewModel::SetSelectedValue(std::optional<QString> value) {
  if (!SetProperty(selected_value_, std::move(value), QStringLiteral("SelectedValue"),
                   {QStringLiteral("ShowSuggestions"), QStringLiteral("CanRename")})) {
    return;
  }
  if (rename_command_) rename_command_->NotifyCanExecuteChanged();
  // The number is raised before the check for an empty choice, so clearing the value also outdates
  // a preview still loading. If A takes number 1 and B takes 2, A's records arriving last find 1
  // against 2 and are dropped.
  const quint64 generation = ++preview_generation_;
  if (!selected_value_) {
    ClearPreview();
    return;
  }
  StartAsync(RefreshPreviewAsync(generation));
}

QString BulkRenameViewModel::PreviewCountText() const {
  return QStringLiteral("%1 records will be renamed").arg(preview_count_);
}

// A chosen value may itself be an empty text; that shows a preview but does not enable the rename.
bool BulkRenameViewModel::CanRename() const {
  return selected_value_ && !selected_value_->isEmpty() && !replace_text_.isEmpty();
}

void BulkRenameViewModel::ClearPreview() {
  if (!preview_records_->IsEmpty()) preview_records_->Clear();
  SetProperty(preview_count_, 0, QStringLiteral("PreviewCount"));
}

void BulkRenameViewModel::ScheduleLookup() {
  // The older lookup is cancelled before its source is replaced. Each lookup has its own source,
  // so this cancellation does not reach the new one.
  if (lookup_cancel_) lookup_cancel_->Cancel();
  lookup_cancel_ = std::make_shared<CancellationTokenSource>();
  StartAsync(LookupAsync(lookup_cancel_->Token()));
}

QCoro::Task<> BulkRenameViewModel::LookupAsync(CancellationToken cancel) {
  const LookupGuard running(running_lookups_);
  co_await WhileAlive(Delay(kLookupDelay, cancel));
  // The scope and find text are read after the delay, so the query uses what they hold at that
  // moment.
  QStringList values =
      co_await WhileAlive(service_->GetDistinctValuesAsync(CurrentScope(), find_text_, cancel));
  // Cancellation can come while the query runs; without this check an older answer could overwrite
  // newer suggestions.
  if (cancel.IsCancellationRequested()) co_return;
  suggestions_ = values;
  OnPropertyChanged(QStringLiteral("Suggestions"));
  // The old choice may not be among the new suggestions, so it is dropped. ShowSuggestions depends
  // on both the list and the choice, and is therefore announced last, when both are settled.
  SetSelectedValue(std::nullopt);
  ++preview_generation_;
  ClearPreview();
  OnPropertyChanged(QStringLiteral("ShowSuggestions"));
}

QCoro::Task<> BulkRenameViewModel::RefreshPreviewAsync(quint64 generation) {
  const LookupGuard running(running_lookups_);
  // Kept in a local so that the query and the row texts use the same field even if the user
  // switches scope while the records load.
  const QString scope = CurrentScope();
  std::vector<Record> records =
      co_await WhileAlive(service_->GetRecordsForValueAsync(scope, *selected_value_));
  if (generation != preview_generation_) co_return;
  std::vector<BulkRenamePreviewItem> items;
  // Only the rows are capped, not the count: 250 matching records give 100 rows and a PreviewCount
  // of 250.
  for (std::size_t i = 0; i < records.size() && i < static_cast<std::size_t>(kPreviewRows); ++i) {
    items.push_back(BulkRenamePreviewItem::From(records[i], scope));
  }
  preview_records_->Reset(std::move(items));
  SetProperty(preview_count_, static_cast<int>(records.size()), QStringLiteral("PreviewCount"));
}

// Checks the counter every 5 ms until it reaches zero. A lookup that starts during the wait
// prolongs it.
QCoro::Task<> BulkRenameViewModel::WaitForLookupsAsync() {
  // The counter outlives the view model, so this never reads a destroyed object.
  const std::shared_ptr<int> running = running_lookups_;
  while (*running > 0) co_await Delay(std::chrono::milliseconds(5));
}

void BulkRenameViewModel::SetErrorMessage(const QString& message) {
  SetProperty(error_message_, message, QStringLiteral("ErrorMessage"));
}

void BulkRenameViewModel::SetIsExecuting(bool executing) {
  SetProperty(is_executing_, executing, QStringLiteral("IsExecuting"));
}

QCoro::Task<> BulkRenameViewModel::RenameAsync() {
  if (!selected_value_ || replace_text_.isEmpty()) co_return;
  SetIsExecuting(true);
  SetErrorMessage({});
  try {
    const Result<int> result = co_await WhileAlive(
        service_->ExecuteAsync(CurrentScope(), *selected_value_, replace_text_));
    // On success the busy flag goes off before the close signal, so a handler already sees the
    // finished state. A failed result or a thrown exception instead leaves its message in
    // ErrorMessage and sends no close signal.
    if (result.IsOk()) {
      SetIsExecuting(false);
      emit RequestClose();
      co_return;
    }
    SetErrorMessage(result.Error().Message);
  } catch (const std::exception&) {
    SetErrorMessage(CaughtFailureMessage());
  }
  SetIsExecuting(false);
}

Command* BulkRenameViewModel::RenameCommand() {
  return EnsureAsyncCommand(
      rename_command_, [this] { return RenameAsync(); }, [this] { return CanRename(); });
}

Command* BulkRenameViewModel::CancelCommand() {
  return EnsureCommand(cancel_command_, [this] { emit RequestClose(); });
}

Command* BulkRenameViewModel::DismissErrorCommand() {
  return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage({}); });
}

}  // namespace quintavel
