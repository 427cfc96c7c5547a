/*
 * Holds the editable state of one journal record and exposes it to QML as properties whose signals
 * tell bindings when to read again. A load fills the row's fields, the split lines and a snapshot
 * of the values shown. Edits then change the fields and lines, and ToRecord combines them with the
 * backing record to give the record to store. The plain fields are the source for many derived
 * properties, so a change to one field may need several signals. The edit marker and the edit
 * counter let a save notice changes made while it was running.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Common/Exceptions.h"
#include "Common/OutOfLine.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/ClearedStatus.h"
#include "Domain/ValueObjects/RecordId.h"
#include "Ui/Controls/AutoCompletePopulator.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/AutoCompleteRow.h"
#include "Ui/ViewModels/Register/RecordContext.h"
#include "Ui/ViewModels/Register/SplitEditorTexts.h"
#include "Ui/ViewModels/SignedAmountText.h"
#include "Ui/ViewModels/SplitLineViewModel.h"
#include "Ui/ViewModels/SplitMode.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One line of the register: the editing model of one journal record seen from one account. A
// record that fits the flat row (date, payee, memo, status, account, category, amount, currency)
// is edited as such; a transfer, exchange or split is edited as split lines.
//
// Going back to a record (ToRecord) hands the row's fields and lines to RecordRowEditor, which
// changes only what the user changed or refuses with RecordEditRefusedException.
class RecordRowViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Rows are made by the register")
  Q_PROPERTY(QDate date READ Date WRITE SetDate NOTIFY dateChanged FINAL)
  Q_PROPERTY(QString payee READ Payee WRITE SetPayee NOTIFY payeeChanged FINAL)
  Q_PROPERTY(QString memo READ Memo WRITE SetMemo NOTIFY memoChanged FINAL)
  // A ClearedStatus.
  Q_PROPERTY(int status READ StatusValue WRITE SetStatusValue NOTIFY statusChanged FINAL)
  Q_PROPERTY(
      QString accountName READ AccountName WRITE SetAccountName NOTIFY accountNameChanged FINAL)
  Q_PROPERTY(
      QString categoryName READ CategoryName WRITE SetCategoryName NOTIFY categoryNameChanged FINAL)
  // The exact amount as invariant text.
  Q_PROPERTY(QString amount READ AmountValueText NOTIFY amountChanged FINAL)
  Q_PROPERTY(QString currency READ Currency WRITE SetCurrency NOTIFY currencyChanged FINAL)
  // Invariant text, or undefined when the row shows no balance.
  Q_PROPERTY(QVariant runningBalance READ RunningBalanceValue NOTIFY runningBalanceChanged FINAL)
  Q_PROPERTY(
      QString runningBalanceDisplay READ RunningBalanceDisplay NOTIFY runningBalanceChanged FINAL)
  Q_PROPERTY(bool isPendingDelete READ IsPendingDelete WRITE SetIsPendingDelete NOTIFY
                 isPendingDeleteChanged FINAL)
  Q_PROPERTY(bool isSplit READ IsSplit NOTIFY isSplitChanged FINAL)
  // A SplitMode.
  Q_PROPERTY(int mode READ ModeValue NOTIFY modeChanged FINAL)
  Q_PROPERTY(bool isEditingSplit READ IsEditingSplit NOTIFY isEditingSplitChanged FINAL)
  Q_PROPERTY(QString amountRemaining READ AmountRemainingText NOTIFY amountRemainingChanged FINAL)
  Q_PROPERTY(bool isNew READ IsNew NOTIFY isNewChanged FINAL)
  Q_PROPERTY(QString id READ IdText NOTIFY idChanged FINAL)
  Q_PROPERTY(bool isDirty READ IsDirty NOTIFY isDirtyChanged FINAL)
  Q_PROPERTY(QString currencySymbol READ CurrencySymbol CONSTANT FINAL)
  Q_PROPERTY(QString statusDisplay READ StatusDisplay NOTIFY statusDisplayChanged FINAL)
  Q_PROPERTY(QString amountDisplay READ AmountDisplay NOTIFY amountDisplayChanged FINAL)
  Q_PROPERTY(bool isInflow READ IsInflow NOTIFY isInflowChanged FINAL)
  Q_PROPERTY(bool isOutflow READ IsOutflow NOTIFY isOutflowChanged FINAL)
  Q_PROPERTY(QString amountText READ AmountText WRITE SetAmountText NOTIFY amountTextChanged FINAL)
  Q_PROPERTY(QString dateText READ DateText WRITE SetDateText NOTIFY dateTextChanged FINAL)
  Q_PROPERTY(QDateTime dateAsDateTime READ DateAsDateTime WRITE SetDateAsDateTime NOTIFY
                 dateAsDateTimeChanged FINAL)
  Q_PROPERTY(bool isTransfer READ IsTransfer NOTIFY isTransferChanged FINAL)
  Q_PROPERTY(bool needsCategory READ NeedsCategory NOTIFY needsCategoryChanged FINAL)
  Q_PROPERTY(bool isTrackingAccount READ IsTrackingAccount NOTIFY isTrackingAccountChanged FINAL)
  Q_PROPERTY(bool isNewAccount READ IsNewAccount NOTIFY isNewAccountChanged FINAL)
  Q_PROPERTY(bool isNewCategory READ IsNewCategory NOTIFY isNewCategoryChanged FINAL)
  Q_PROPERTY(bool isLinked READ IsLinked NOTIFY isLinkedChanged FINAL)
  Q_PROPERTY(bool hasAttachment READ HasAttachment NOTIFY hasAttachmentChanged FINAL)
  Q_PROPERTY(QString transferCounterpartAccount READ TransferCounterpartAccountText NOTIFY
                 transferCounterpartAccountChanged FINAL)
  Q_PROPERTY(
      QStringList transferAccounts READ TransferAccounts NOTIFY transferAccountsChanged FINAL)
  Q_PROPERTY(QString originalCategoryName READ OriginalCategoryNameText NOTIFY
                 originalCategoryNameChanged FINAL)
  Q_PROPERTY(QStringList availableAccountNames READ AvailableAccountNames NOTIFY
                 availableAccountNamesChanged FINAL)
  Q_PROPERTY(QStringList availableCategoryNames READ AvailableCategoryNames NOTIFY
                 availableCategoryNamesChanged FINAL)
  Q_PROPERTY(QStringList availableCurrencies READ AvailableCurrencies NOTIFY
                 availableCurrenciesChanged FINAL)
  Q_PROPERTY(quintavel::AutoCompletePopulator* payeePopulator READ PayeePopulator NOTIFY
                 payeePopulatorChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* splitLines READ SplitLinesModel CONSTANT FINAL)
  Q_PROPERTY(QString addLineLabel READ AddLineLabel NOTIFY addLineLabelChanged FINAL)
  Q_PROPERTY(bool showUnsplit READ ShowUnsplit NOTIFY showUnsplitChanged FINAL)
  Q_PROPERTY(bool isBalanceMode READ IsBalanceMode NOTIFY isBalanceModeChanged FINAL)
  Q_PROPERTY(QString editorSummary READ EditorSummary NOTIFY editorSummaryChanged FINAL)
  Q_PROPERTY(QString editorTooltip READ EditorTooltip NOTIFY editorTooltipChanged FINAL)
  Q_PROPERTY(QString balanceKindLabel READ BalanceKindLabel NOTIFY balanceKindLabelChanged FINAL)
  Q_PROPERTY(QString remainingText READ RemainingText NOTIFY remainingTextChanged FINAL)
  Q_PROPERTY(bool balanceNeedsOffset READ BalanceNeedsOffset NOTIFY balanceNeedsOffsetChanged FINAL)
  Q_PROPERTY(bool hasAmountRemaining READ HasAmountRemaining NOTIFY hasAmountRemainingChanged FINAL)
  Q_PROPERTY(QStringList availableEditorAccounts READ AvailableEditorAccounts NOTIFY
                 availableEditorAccountsChanged FINAL)
  Q_PROPERTY(bool isSingleCommodity READ IsSingleCommodity NOTIFY isSingleCommodityChanged FINAL)
  Q_PROPERTY(quintavel::Command* enterSplitModeCommand READ EnterSplitModeCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* makeTransferCommand READ MakeTransferCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* addSplitLineCommand READ AddSplitLineCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelSplitCommand READ CancelSplitCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* approveSplitCommand READ ApproveSplitCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* removeSplitCommand READ RemoveSplitCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* filterToThisTransferCommand READ FilterToThisTransferCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* showAttachmentsCommand READ ShowAttachmentsCommand CONSTANT FINAL)

 public:
  // `context` may be null (a row outside a register); `record` absent for a row the user adds.
  RecordRowViewModel(std::shared_ptr<const RecordContext> context, std::optional<Record> record,
                     std::optional<QString> account_name = std::nullopt, QObject* parent = nullptr);
  ~RecordRowViewModel() override;

  // The row shares ownership, so a context it was given lives at least as long as the row. The
  // pointer can be null, so check it before use.
  const std::shared_ptr<const RecordContext>& Context() const { return context_; }
  // Returns the wrapper and not the Record, so this header can manage with the forward
  // declaration. A row the user adds is built without a record, so callers must allow for there
  // being none.
  const OutOfLine<Record>& BackingRecord() const { return backing_; }
  ObjectList<SplitLineViewModel>& SplitLines() { return *split_lines_; }
  const ObjectList<SplitLineViewModel>& SplitLines() const { return *split_lines_; }
  // The same object as SplitLines(), seen as its untyped base model for QML. The property is
  // CONSTANT, so lines must be added to and removed from this one list; a replacement list would
  // go unnoticed by bindings.
  ObjectListModel* SplitLinesModel() const { return split_lines_; }
  const RecordId& Id() const { return id_; }
  QString IdText() const { return id_.ToString(); }

  QDate Date() const { return date_; }
  void SetDate(const QDate& date);
  QString Payee() const { return payee_; }
  void SetPayee(const QString& payee);
  QString Memo() const { return memo_; }
  void SetMemo(const QString& memo);
  ClearedStatus Status() const { return status_; }
  void SetStatus(ClearedStatus status);
  // QML sees the status as the enum's underlying number, so renumbering ClearedStatus changes what
  // QML code compares with and writes back.
  int StatusValue() const { return static_cast<int>(status_); }
  void SetStatusValue(int value);
  QString AccountName() const { return account_name_; }
  void SetAccountName(const QString& name);
  QString CategoryName() const { return category_name_; }
  void SetCategoryName(const QString& name);
  Decimal Amount() const { return amount_; }
  QString AmountValueText() const { return amount_.ToString(); }
  // The `amount` property has no WRITE, so QML cannot reach this setter through it; the amount is
  // edited there through `amountText`.
  void SetAmount(Decimal amount);
  QString Currency() const { return currency_; }
  // AmountDisplay formats with the currency as well as the amount, so a new currency also makes
  // amountDisplay out of date.
  void SetCurrency(const QString& currency);
  // No balance and a balance of zero are different states. An absent one reaches QML as undefined,
  // while zero is a real figure to show.
  std::optional<Decimal> RunningBalance() const { return running_balance_; }
  void SetRunningBalance(std::optional<Decimal> balance);
  QVariant RunningBalanceValue() const;
  QString RunningBalanceDisplay() const;
  bool IsPendingDelete() const { return is_pending_delete_; }
  void SetIsPendingDelete(bool pending);
  // Being split, the kind of split (Mode) and having the editor open (IsEditingSplit) are three
  // separate pieces of state, so test the one that is meant and do not infer it from another.
  bool IsSplit() const { return is_split_; }
  void SetIsSplit(bool split);
  SplitMode Mode() const { return mode_; }
  int ModeValue() const { return static_cast<int>(mode_); }
  // ShowUnsplit and IsBalanceMode are computed from the mode, and each has its own signal to send
  // when it changes. With SplitMode::None both are false.
  void SetMode(SplitMode mode);
  bool IsEditingSplit() const { return is_editing_split_; }
  void SetIsEditingSplit(bool editing);
  Decimal AmountRemaining() const { return amount_remaining_; }
  QString AmountRemainingText() const { return amount_remaining_.ToString(); }

  int OriginalOrder() const { return original_order_; }
  // Writes the field directly: the row is not marked dirty and no signal is sent, so ordering rows
  // does not look like an edit.
  void SetOriginalOrder(int order) { original_order_ = order; }
  // This flag alone cannot show that another edit arrived during a save, because it is already
  // true by then. The edit counter can: a save that notes 7 at the start and reads 8 at the end
  // knows the row has newer changes.
  bool IsDirty() const { return is_dirty_; }
  // Counts the user's changes, so a save can tell whether the row changed while it was written.
  quint64 EditGeneration() const { return edit_generation_; }

  bool IsNew() const;
  // Static, so it cannot depend on the row's own currency. The property is CONSTANT, so QML will
  // not ask again if the symbol changes while the row exists.
  static QString CurrencySymbol();
  QString StatusDisplay() const;
  QString AmountDisplay() const { return FormatSignedAmount(amount_, currency_); }
  // Zero is neither an inflow nor an outflow: 12.50 makes only this one true, -12.50 makes only
  // IsOutflow true, and 0 leaves both false.
  bool IsInflow() const { return amount_.Sign() > 0; }
  bool IsOutflow() const { return amount_.Sign() < 0; }
  QString AmountText() const;
  void SetAmountText(const QString& text);
  // The month must be written MM, since mm means minutes in Qt formats. 5 March 2024 gives
  // 2024-03-05, and an invalid date gives an empty string.
  QString DateText() const { return date_.toString(QStringLiteral("yyyy-MM-dd")); }
  void SetDateText(const QString& text);
  // The first moment of the day in local time, which is not 00:00 on a day when a clock change
  // skips midnight. An invalid date gives an invalid QDateTime.
  QDateTime DateAsDateTime() const { return date_.startOfDay(); }
  // Only a QDate is stored, so a time of day passed in cannot be read back.
  void SetDateAsDateTime(const QDateTime& value);

  bool IsTransfer() const;
  bool NeedsCategory() const;
  bool IsTrackingAccount() const;
  bool IsNewAccount() const;
  bool IsNewCategory() const;
  bool IsLinked() const;
  bool HasAttachment() const;
  std::optional<QString> TransferCounterpartAccount() const;
  // Turns "no counterpart" into an empty string for QML. C++ code that must tell an absent account
  // from an empty name should use the optional instead.
  QString TransferCounterpartAccountText() const {
    return TransferCounterpartAccount().value_or(QString());
  }
  QStringList TransferAccounts() const;
  std::optional<QString> OriginalCategoryName() const;
  QString OriginalCategoryNameText() const { return OriginalCategoryName().value_or(QString()); }
  QStringList OriginalCategoryNames() const;
  QStringList AvailableAccountNames() const;
  QStringList AvailableCategoryNames() const;
  QStringList AvailableCurrencies() const;
  AutoCompletePopulator* PayeePopulator();

  // The split editor's values.
  QString AddLineLabel() const;
  // True for an allocation only, so a row in balance mode does not offer the unsplit action.
  bool ShowUnsplit() const { return mode_ == SplitMode::Allocation; }
  bool IsBalanceMode() const { return mode_ == SplitMode::Balance; }
  QString EditorSummary() const;
  QString EditorTooltip() const;
  QString BalanceKindLabel() const;
  QString RemainingText() const;
  bool BalanceNeedsOffset() const;
  // Compares exactly, without a tolerance: a remainder of 0.01 counts, and so does a negative one.
  bool HasAmountRemaining() const { return !amount_remaining_.IsZero(); }
  QStringList AvailableEditorAccounts() const;
  bool IsSingleCommodity() const;

  // The command properties are CONSTANT, so once QML has read a command the getter must keep
  // returning that same object for the life of the row.
  Command* EnterSplitModeCommand();
  Command* MakeTransferCommand();
  Command* AddSplitLineCommand();
  Command* CancelSplitCommand();
  // Returns the async type for C++ callers, while the property is declared as Command*, so
  // AsyncCommand has to remain convertible to Command.
  AsyncCommand* ApproveSplitCommand();
  AsyncCommand* RemoveSplitCommand();
  AsyncCommand* FilterToThisTransferCommand();
  AsyncCommand* ShowAttachmentsCommand();

  // Loading and resetting.
  void LoadFromRecord(const Record& record, const std::optional<QString>& account_name);
  // Takes no account name, so unlike LoadFromRecord it gives the caller no say in which account
  // the row is seen from.
  void UpdateFromRecord(const Record& record);
  // Takes the stored record as the one to edit without reloading the row: the user changed the
  // row while it was being written, and those changes stay (the row stays dirty).
  void RebaseOnSaved(const Record& record);
  void CancelEdit();
  // CancelEdit itself is not invokable, so this lowercase twin is what QML calls. Keep it a plain
  // forward so that both behave alike.
  Q_INVOKABLE void cancelEdit() { CancelEdit(); }

  // Payee suggestions for the text typed so far.
  std::vector<AutoCompleteRow> PopulatePayeeOptions(const QString& text) const;

  // Rebuilding and committing.
  Record ToRecord() const;
  // Returns a path and not an optional, so an unknown name cannot be reported through the result
  // as it can with AccountPathFinder.
  AccountPath ResolveAssetAccountPath(const QString& display_name) const;
  // A QCoro task starts running at the call and continues after each suspension with a plain
  // `this`, which does not keep the row alive. The row must therefore exist until the task ends;
  // the same holds for the other task methods here.
  QCoro::Task<> CommitChangesAsync();
  // The form for QML, which gets no task back: neither completion nor failure is visible in the
  // return value.
  Q_INVOKABLE void commitChanges();
  QCoro::Task<> FilterToThisTransfer();
  QCoro::Task<> ShowAttachments();

  // The split editor.
  void EnterSplitMode();
  void MakeTransfer();
  void AddSplitLine();
  QCoro::Task<> ApproveSplitAsync();
  bool CanApproveSplit() const;
  void CancelSplit();
  QCoro::Task<> RemoveSplitAsync();
  // The remainder is stored, not computed when read. This must run after the row's amount, a
  // line's amount or the set of lines changes, or the editor goes on showing the old figure.
  void RecalculateAmountRemaining();
  void LoadSplitLinesFromRecord(const Record& record);
  SplitLineViewModel* CreateSplitLine();
  // line_sources_ is keyed by the line's address, so the entry has to go with the line. A later
  // line could be allocated at the same address and would then be taken for an edit of the old
  // posting.
  void RemoveSplitLine(SplitLineViewModel* line);
  void NotifySplitLinesCanRemove();

  // Marks the row changed by the user (not while loading).
  void MarkDirty();
  // Forgets the user's changes marker; the register calls it once the row's values are written.
  void MarkClean();

 signals:
  // Derived properties mostly have signals of their own instead of sharing the source field's, so
  // each one affected must be emitted. A missed signal leaves its binding showing the old value.
  void dateChanged();
  void payeeChanged();
  void memoChanged();
  void statusChanged();
  void accountNameChanged();
  void categoryNameChanged();
  void amountChanged();
  void currencyChanged();
  // Serves both runningBalance and runningBalanceDisplay, so one emission refreshes the number and
  // its text.
  void runningBalanceChanged();
  void isPendingDeleteChanged();
  void isSplitChanged();
  void modeChanged();
  void isEditingSplitChanged();
  void amountRemainingChanged();
  void isNewChanged();
  void idChanged();
  void isDirtyChanged();
  void statusDisplayChanged();
  void amountDisplayChanged();
  void isInflowChanged();
  void isOutflowChanged();
  void amountTextChanged();
  void dateTextChanged();
  void dateAsDateTimeChanged();
  void isTransferChanged();
  void needsCategoryChanged();
  void isTrackingAccountChanged();
  void isNewAccountChanged();
  void isNewCategoryChanged();
  void isLinkedChanged();
  void hasAttachmentChanged();
  void transferCounterpartAccountChanged();
  void transferAccountsChanged();
  void originalCategoryNameChanged();
  void availableAccountNamesChanged();
  void availableCategoryNamesChanged();
  void availableCurrenciesChanged();
  void payeePopulatorChanged();
  void addLineLabelChanged();
  void showUnsplitChanged();
  void isBalanceModeChanged();
  void editorSummaryChanged();
  void editorTooltipChanged();
  void balanceKindLabelChanged();
  void remainingTextChanged();
  void balanceNeedsOffsetChanged();
  void hasAmountRemainingChanged();
  void availableEditorAccountsChanged();
  void isSingleCommodityChanged();

 private:
  // What the row showed right after it was loaded, to tell what the user changed.
  struct Loaded {
    // These fields mirror the editable ones of the row. A new editable field needs a counterpart
    // here, or a change to it cannot be told from the loaded value.
    QDate Date;
    QString Payee;
    QString Memo;
    // The same default as status_, as with Mode and IsSplit below, so a row that has loaded
    // nothing does not differ from its snapshot in these fields.
    ClearedStatus Status = ClearedStatus::Uncleared;
    QString AccountName;
    QString CategoryName;
    Decimal Amount;
    QString Currency;
    SplitMode Mode = SplitMode::None;
    bool IsSplit = false;
    // Positions in the record's postings: the row's own posting and its category posting.
    int Primary = -1;
    // -1 means there is no such posting and must be ruled out before indexing, while 0 is a real
    // position. For a record with two postings seen from the second, Primary is 1 and Category is
    // 0.
    int Category = -1;
  };

  // dateText and dateAsDateTime are both computed from date_, so they go out of date together with
  // it.
  void OnDateChanged();
  void OnPayeeChanged();
  void OnStatusChanged();
  void OnAccountNameChanged();
  void OnCategoryNameChanged();
  // amountDisplay, isInflow and isOutflow all depend on amount_. Going from 5 to -5 flips both
  // flags, while going from 5 to 8 changes the display text only.
  void OnAmountChanged();
  void AnnouncePayeePopulator();
  void SyncTransferLines();
  // Private, so outside code cannot set a remainder that disagrees with the lines. Both
  // amountRemaining and hasAmountRemaining read the stored value.
  void SetAmountRemaining(Decimal remaining);
  void OpenSplitEditor(SplitMode mode);
  // Emptying the list must also empty line_sources_, whose keys are pointers to these lines and
  // would otherwise dangle.
  void ClearSplitLines();
  bool HasOffsettingLines() const;
  // Returned by value, so the figures are a copy of the lines at the time of the call and do not
  // follow later edits.
  std::vector<SplitLineFigures> LineFigures() const;
  // Empty when the type cannot be determined, which callers must handle as a case of its own and
  // not as some default type.
  std::optional<AccountType> ResolveAccountType() const;
  std::optional<QString> NamedTransferAccount() const;
  // The context's account lookup, or none without a context.
  std::function<std::optional<AccountPath>(const QString&)> AccountPathFinder() const;

  // Points to a const context, so the row reads shared register data through it but does not
  // change it.
  std::shared_ptr<const RecordContext> context_;
  // Out of line, so that code that only shows rows does not need the record type.
  OutOfLine<Record> backing_;
  // Has no default value, so the constructor must set it before anything calls SplitLines(), which
  // dereferences it unchecked.
  ObjectList<SplitLineViewModel>* split_lines_;
  RecordId id_;
  // Belongs together with backing_: Primary and Category are positions in that record's postings,
  // so replacing the record without renewing them could point at the wrong posting.
  Loaded loaded_;

  QDate date_;
  QString payee_;
  QString memo_;
  ClearedStatus status_ = ClearedStatus::Uncleared;
  QString account_name_;
  QString category_name_;
  Decimal amount_;
  QString currency_;
  std::optional<Decimal> running_balance_;
  bool is_pending_delete_ = false;
  bool is_split_ = false;
  SplitMode mode_ = SplitMode::None;
  bool is_editing_split_ = false;
  Decimal amount_remaining_;
  int original_order_ = 0;
  bool is_dirty_ = false;
  // True while a record's values are being copied in, so that MarkDirty does not count them as the
  // user's changes. It has to be reset on every way out of a load, or later edits would go
  // unmarked.
  bool is_loading_ = false;
  // The split lines were reloaded from, or approved against, the record as it is.
  quint64 edit_generation_ = 0;
  // Each loaded line's posting in the backing record, and every posting loaded as a line.
  QHash<const SplitLineViewModel*, int> line_sources_;
  // Keeps a position even after its line is gone. If postings 1, 2 and 3 were loaded and the line
  // for 2 is removed, 2 is still here but no line maps to it, which marks it as deleted. A posting
  // that is not in this set was never shown as a line, so its lack of a line does not mean the
  // user removed it.
  QSet<int> loaded_line_sources_;
  AutoCompletePopulator* payee_populator_ = nullptr;

  // These pointers are null in a fresh row, so use the getters and not the fields to reach a
  // command.
  Command* enter_split_mode_command_ = nullptr;
  Command* make_transfer_command_ = nullptr;
  Command* add_split_line_command_ = nullptr;
  Command* cancel_split_command_ = nullptr;
  AsyncCommand* approve_split_command_ = nullptr;
  AsyncCommand* remove_split_command_ = nullptr;
  AsyncCommand* filter_to_this_transfer_command_ = nullptr;
  AsyncCommand* show_attachments_command_ = nullptr;
};

}  // namespace quintavel
