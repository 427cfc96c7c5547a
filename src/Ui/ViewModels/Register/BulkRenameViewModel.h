/*
 * Holds the state of the bulk rename form and exposes it to QML. The inputs are the scope index,
 * the find text, the chosen value and the replacement; suggestions, preview and CanRename follow
 * from them. Changing either of the first two starts a lookup that ends by clearing the choice, so
 * a value has to be chosen after the search has settled. The rename reads the same inputs when it
 * runs, and the outcome is either a close signal or an error message.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "Common/CancellationToken.h"
#include "Ui/Models/ValueListModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

struct Record;

// Only a shared pointer to the service and references to Record appear here, so the full
// definitions are needed just in the source file.
class IBulkRenameService;

// One record of the rename preview.
struct BulkRenamePreviewItem {
  // Year, month and day with leading zeros: 5 March 2024 becomes 2024-03-05.
  QString DateText;
  QString FieldValue;

  // `field` is "Payees", "Accounts" or "Memos".
  static BulkRenamePreviewItem From(const Record& record, const QString& field);
  bool operator==(const BulkRenamePreviewItem&) const = default;
};

// The register's find-and-replace of one whole field value (a payee, an account, a memo) in
// every record that carries it: the user picks the field, types part of a value, chooses one of
// the existing values, types the replacement, sees the records that will change, and confirms.
class BulkRenameViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the register")
  Q_PROPERTY(QStringList scopeOptions READ ScopeOptions CONSTANT FINAL)
  Q_PROPERTY(int selectedScopeIndex READ SelectedScopeIndex WRITE SetSelectedScopeIndex NOTIFY
                 selectedScopeIndexChanged FINAL)
  Q_PROPERTY(QString findText READ FindText WRITE SetFindText NOTIFY findTextChanged FINAL)
  Q_PROPERTY(QStringList suggestions READ Suggestions NOTIFY suggestionsChanged FINAL)
  // Undefined while no value is chosen.
  Q_PROPERTY(QVariant selectedValue READ SelectedValueVariant WRITE SetSelectedValueVariant NOTIFY
                 selectedValueChanged FINAL)
  Q_PROPERTY(bool showSuggestions READ ShowSuggestions NOTIFY showSuggestionsChanged FINAL)
  Q_PROPERTY(
      QString replaceText READ ReplaceText WRITE SetReplaceText NOTIFY replaceTextChanged FINAL)
  Q_PROPERTY(quintavel::ListModelBase* previewRecords READ PreviewRecordsModel CONSTANT FINAL)
  Q_PROPERTY(int previewCount READ PreviewCount NOTIFY previewCountChanged FINAL)
  Q_PROPERTY(QString previewCountText READ PreviewCountText NOTIFY previewCountChanged FINAL)
  Q_PROPERTY(bool canRename READ CanRename NOTIFY canRenameChanged FINAL)
  Q_PROPERTY(bool isExecuting READ IsExecuting NOTIFY isExecutingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(quintavel::Command* renameCommand READ RenameCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelCommand READ CancelCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)

 public:
  // Upper limit for the preview rows; PreviewCount is not limited by it.
  static constexpr int kPreviewRows = 100;

  // The service must not be null, since lookups, previews and the rename call it without a check.
  // No lookup starts here: suggestions stay empty until the scope or find text changes.
  explicit BulkRenameViewModel(std::shared_ptr<IBulkRenameService> service,
                               QObject* parent = nullptr);

  const QStringList& ScopeOptions() const { return scope_options_; }
  int SelectedScopeIndex() const { return selected_scope_index_; }
  void SetSelectedScopeIndex(int index);
  QString CurrentScope() const;
  QString FindText() const { return find_text_; }
  void SetFindText(const QString& text);
  const QStringList& Suggestions() const { return suggestions_; }
  const std::optional<QString>& SelectedValue() const { return selected_value_; }
  // Setting the value already held does nothing. A different one restarts the preview, and nullopt
  // empties it.
  void SetSelectedValue(std::optional<QString> value);
  QVariant SelectedValueVariant() const;
  void SetSelectedValueVariant(const QVariant& value);
  // The list hides as soon as a value is chosen and returns when the choice is cleared, without a
  // new lookup.
  bool ShowSuggestions() const { return !suggestions_.isEmpty() && !selected_value_; }
  QString ReplaceText() const { return replace_text_; }
  void SetReplaceText(const QString& text);
  ValueListModel<BulkRenamePreviewItem>& PreviewRecords() { return *preview_records_; }
  ListModelBase* PreviewRecordsModel() const { return preview_records_; }
  int PreviewCount() const { return preview_count_; }
  QString PreviewCountText() const;
  bool CanRename() const;
  bool IsExecuting() const { return is_executing_; }
  QString ErrorMessage() const { return error_message_; }

  Command* RenameCommand();
  Command* CancelCommand();
  Command* DismissErrorCommand();

  // Does nothing without a chosen value or with an empty replacement, so a direct call that
  // bypasses the command is covered as well.
  QCoro::Task<> RenameAsync();
  // Finishes when the lookup and preview started so far have ended (for tests and callers
  // that need the lists in place).
  QCoro::Task<> WaitForLookupsAsync();

 signals:
  void selectedScopeIndexChanged();
  void findTextChanged();
  void suggestionsChanged();
  void selectedValueChanged();
  void showSuggestionsChanged();
  void replaceTextChanged();
  void previewCountChanged();
  void canRenameChanged();
  void isExecutingChanged();
  void errorMessageChanged();
  // Sent after a successful rename and on cancel. The view model does not close anything itself.
  void RequestClose();

 private:
  void ScheduleLookup();
  QCoro::Task<> LookupAsync(CancellationToken cancel);
  // Must be called while a value is chosen, because it dereferences the choice. The generation is
  // the number current at the start; a mismatch after loading means that a later choice has taken
  // over.
  QCoro::Task<> RefreshPreviewAsync(quint64 generation);
  void ClearPreview();
  void SetErrorMessage(const QString& message);
  void SetIsExecuting(bool executing);

  std::shared_ptr<IBulkRenameService> service_;
  // The order fixes the meaning of the index: 0 is Payees, 1 Accounts, 2 Memos.
  QStringList scope_options_;
  int selected_scope_index_ = 0;
  QString find_text_;
  QStringList suggestions_;
  // Nullopt means nothing is chosen; an empty string is a real choice.
  std::optional<QString> selected_value_;
  QString replace_text_;
  ValueListModel<BulkRenamePreviewItem>* preview_records_;
  // The number of records found for the chosen value, which can exceed the rows in the preview.
  int preview_count_ = 0;
  bool is_executing_ = false;
  QString error_message_;
  // Belongs to the latest lookup, and is null until the first one is scheduled.
  std::shared_ptr<CancellationTokenSource> lookup_cancel_;
  quint64 preview_generation_ = 0;
  // Counts lookups and previews together. It is shared with the running coroutines so that they
  // can still decrement it after this object is destroyed.
  std::shared_ptr<int> running_lookups_ = std::make_shared<int>(0);

  // The commands are created when first asked for, so code that notifies one has to test for null.
  AsyncCommand* rename_command_ = nullptr;
  Command* cancel_command_ = nullptr;
  Command* dismiss_error_command_ = nullptr;
};

}  // namespace quintavel
