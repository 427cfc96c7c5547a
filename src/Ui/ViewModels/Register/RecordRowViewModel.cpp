/*
 * Turns a journal record into the editable fields of one register row and back again.
 * LoadFromRecord fills the fields and split lines and remembers them in loaded_; ToRecord hands
 * the present and the remembered values to RecordRowEditor, which builds the record. Setters
 * announce a change and mark the row dirty, except while is_loading_ is set because the code
 * itself fills the fields. CommitChangesAsync passes a dirty row to the context's save callback.
 * The split editor works on split_lines_ in Allocation or Balance mode and can be approved once
 * the remainder is zero.
 */
#include "Ui/ViewModels/Register/RecordRowViewModel.h"

#include <QLocale>
#include <QSet>
#include <algorithm>

#include "Application/Services/RecordRowEdit.h"
#include "Application/Services/RecordRowRules.h"
#include "Common/OffThread.h"
#include "Domain/Services/TransferPayeeResolver.h"
#include "Domain/ValueObjects/CategoryPath.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Register/PayeeSuggestions.h"
#include "Ui/ViewModels/Register/RegisterTextEntry.h"
#include "Ui/ViewModels/Register/SplitEditorTexts.h"
#include "Ui/ViewModels/SignedAmountText.h"

namespace quintavel {

namespace {

// Both texts take the place of a category name on rows made of several lines, so RemoveSplitAsync
// has to empty the category again.
const QString kSplit = QStringLiteral("Split");
const QString kExchange = QStringLiteral("Exchange");

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Sets a flag for the lifetime of the guard and restores its earlier value.
class FlagGuard {
 public:
  // Saving the earlier value lets guards nest: an inner one that ends does not switch the flag off
  // for the outer one.
  explicit FlagGuard(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = saved_; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

QDate Today() { return QDate::currentDate(); }

}  // namespace

RecordRowViewModel::RecordRowViewModel(std::shared_ptr<const RecordContext> context,
                                       std::optional<Record> record,
                                       std::optional<QString> account_name, QObject* parent)
    : ViewModelBase(parent),
      context_(std::move(context)),
      backing_(std::move(record)),
      split_lines_(new ObjectList<SplitLineViewModel>(ObjectListModel::Ownership::Owning, this)),
      date_(Today()),
      currency_(CurrencySymbol()) {
  // A row without a record gets its id at once, and ToRecord passes the same id on when the row is
  // saved.
  id_ = backing_ ? backing_->Id : RecordId::NewV7();
  if (backing_) {
    LoadFromRecord(*backing_, account_name);
    return;
  }
  // Keeps the default values from marking an untouched new row as dirty.
  FlagGuard loading(is_loading_);
  SetDate(Today());
  SetStatus(ClearedStatus::Uncleared);
  if (context_) {
    SetCurrency(CurrencyEquivalence::ResolvePreferred(CurrencySymbol(),
                                                      context_->GetAvailableCurrencies()));
  }
  // Makes the defaults the baseline, so ToRecord does not report today's date or the preset
  // currency as differing from what was loaded.
  loaded_.Date = date_;
  loaded_.Currency = currency_;
}

RecordRowViewModel::~RecordRowViewModel() = default;

// A backing record without a Source still counts as new.
bool RecordRowViewModel::IsNew() const { return !backing_ || !backing_->Source; }

QString RecordRowViewModel::CurrencySymbol() {
  const auto formatter = CurrencyFormatConverter::Formatter();
  if (formatter) {
    QString symbol = formatter->Config().Symbol;
    if (!symbol.isEmpty()) return symbol;
  }
  return QStringLiteral("$");
}

// ---- observable properties ----

void RecordRowViewModel::SetDate(const QDate& date) {
  if (!SetProperty(date_, date, QStringLiteral("Date"))) return;
  OnDateChanged();
}

void RecordRowViewModel::SetPayee(const QString& payee) {
  if (!SetProperty(payee_, payee, QStringLiteral("Payee"))) return;
  OnPayeeChanged();
}

void RecordRowViewModel::SetMemo(const QString& memo) {
  if (!SetProperty(memo_, memo, QStringLiteral("Memo"))) return;
  MarkDirty();
}

void RecordRowViewModel::SetStatus(ClearedStatus status) {
  if (!SetProperty(status_, status, QStringLiteral("Status"))) return;
  OnStatusChanged();
}

void RecordRowViewModel::SetStatusValue(int value) {
  // Numbers outside 0 to 2 are ignored, which keeps the cast from making a status that
  // StatusDisplay has no case for.
  if (value < 0 || value > 2) return;
  SetStatus(static_cast<ClearedStatus>(value));
}

void RecordRowViewModel::SetAccountName(const QString& name) {
  if (!SetProperty(account_name_, name, QStringLiteral("AccountName"))) return;
  OnAccountNameChanged();
}

void RecordRowViewModel::SetCategoryName(const QString& name) {
  if (!SetProperty(category_name_, name, QStringLiteral("CategoryName"))) return;
  OnCategoryNameChanged();
}

void RecordRowViewModel::SetAmount(Decimal amount) {
  if (!SetProperty(amount_, amount, QStringLiteral("Amount"))) return;
  OnAmountChanged();
}

void RecordRowViewModel::SetCurrency(const QString& currency) {
  // The displayed amount contains the currency, and the list of currencies appends the row's own,
  // so both are announced with it.
  if (!SetProperty(currency_, currency, QStringLiteral("Currency"),
                   {QStringLiteral("AmountDisplay"), QStringLiteral("AvailableCurrencies")})) {
    return;
  }
  MarkDirty();
}

// Does not mark the row dirty: the balance is no part of what ToRecord builds.
void RecordRowViewModel::SetRunningBalance(std::optional<Decimal> balance) {
  SetProperty(running_balance_, balance, QStringLiteral("RunningBalance"));
}

QVariant RecordRowViewModel::RunningBalanceValue() const {
  return running_balance_ ? QVariant(running_balance_->ToString()) : QVariant();
}

QString RecordRowViewModel::RunningBalanceDisplay() const {
  return running_balance_ ? FormatSignedAmount(*running_balance_, currency_) : QString();
}

void RecordRowViewModel::SetIsPendingDelete(bool pending) {
  SetProperty(is_pending_delete_, pending, QStringLiteral("IsPendingDelete"));
}

// Neither this nor the two setters below mark the row dirty; the methods that really change the
// entry call MarkDirty themselves.
void RecordRowViewModel::SetIsSplit(bool split) {
  SetProperty(is_split_, split, QStringLiteral("IsSplit"), {QStringLiteral("NeedsCategory")});
}

void RecordRowViewModel::SetMode(SplitMode mode) {
  // The names are the values computed from mode_. A new property that reads the mode belongs in
  // this list, or bindings to it would keep the old value.
  SetProperty(mode_, mode, QStringLiteral("Mode"),
              {QStringLiteral("AddLineLabel"), QStringLiteral("ShowUnsplit"),
               QStringLiteral("EditorSummary"), QStringLiteral("EditorTooltip"),
               QStringLiteral("IsBalanceMode"), QStringLiteral("RemainingText"),
               QStringLiteral("BalanceNeedsOffset"), QStringLiteral("AvailableEditorAccounts"),
               QStringLiteral("BalanceKindLabel")});
}

void RecordRowViewModel::SetIsEditingSplit(bool editing) {
  SetProperty(is_editing_split_, editing, QStringLiteral("IsEditingSplit"),
              {QStringLiteral("NeedsCategory")});
}

void RecordRowViewModel::SetAmountRemaining(Decimal remaining) {
  if (!SetProperty(amount_remaining_, remaining, QStringLiteral("AmountRemaining"),
                   {QStringLiteral("HasAmountRemaining")})) {
    return;
  }
  // CanApproveSplit depends on the remainder. The command exists only after it has been asked for,
  // hence the null check.
  if (approve_split_command_) approve_split_command_->NotifyCanExecuteChanged();
}

void RecordRowViewModel::MarkDirty() {
  if (is_loading_) return;
  // Counted even when the row is already dirty, so a later edit can be told from the one that
  // first made it dirty.
  ++edit_generation_;
  if (is_dirty_) return;
  is_dirty_ = true;
  OnPropertyChanged(QStringLiteral("IsDirty"));
}

void RecordRowViewModel::MarkClean() {
  if (!is_dirty_) return;
  is_dirty_ = false;
  OnPropertyChanged(QStringLiteral("IsDirty"));
}

// ---- reactions ----

void RecordRowViewModel::OnDateChanged() {
  OnPropertyChanged(QStringLiteral("StatusDisplay"));
  OnPropertyChanged(QStringLiteral("DateText"));
  OnPropertyChanged(QStringLiteral("DateAsDateTime"));
  MarkDirty();
}

void RecordRowViewModel::OnStatusChanged() {
  OnPropertyChanged(QStringLiteral("StatusDisplay"));
  MarkDirty();
}

void RecordRowViewModel::OnPayeeChanged() {
  if (is_loading_) return;
  // These must match the header and hint texts of PayeeSuggestions letter for letter. A header
  // added there and not here would be accepted as a payee when it is picked.
  static const QStringList kHeaderTexts = {
      QStringLiteral("Payments and Transfers"),
      QStringLiteral("Known Payees"),
      QStringLiteral("Search to see all payees..."),
      QStringLiteral("Type to search all payees..."),
  };
  if (kHeaderTexts.contains(payee_)) {
    // A header or hint of the drop-down is not a payee: the row goes back to what it showed.
    FlagGuard loading(is_loading_);
    // With the flag set, the nested OnPayeeChanged returns at its first line, so the restored text
    // neither marks the row dirty nor is checked again.
    SetPayee(backing_ ? loaded_.Payee : QString());
    return;
  }
  MarkDirty();
  OnPropertyChanged(QStringLiteral("IsTransfer"));
  OnPropertyChanged(QStringLiteral("EditorSummary"));
  OnPropertyChanged(QStringLiteral("EditorTooltip"));
}

void RecordRowViewModel::OnAccountNameChanged() {
  MarkDirty();
  OnPropertyChanged(QStringLiteral("IsNewAccount"));
  OnPropertyChanged(QStringLiteral("IsTrackingAccount"));
  OnPropertyChanged(QStringLiteral("NeedsCategory"));
  // The suggestions depend on the row's account, so a populator made for the old one is dropped.
  AnnouncePayeePopulator();
}

void RecordRowViewModel::OnCategoryNameChanged() {
  MarkDirty();
  OnPropertyChanged(QStringLiteral("IsNewCategory"));
  OnPropertyChanged(QStringLiteral("NeedsCategory"));
}

void RecordRowViewModel::OnAmountChanged() {
  // Announced before the loading check, because the display has to follow the amount during a load
  // as well.
  OnPropertyChanged(QStringLiteral("AmountDisplay"));
  OnPropertyChanged(QStringLiteral("AmountText"));
  OnPropertyChanged(QStringLiteral("IsInflow"));
  OnPropertyChanged(QStringLiteral("IsOutflow"));
  AnnouncePayeePopulator();
  if (is_loading_) return;
  MarkDirty();
  // The lines are synced before the remainder is recalculated, which then sees the new figures.
  // While the split editor is open the lines belong to the user and are left alone.
  if (is_split_ && !is_editing_split_ && mode_ == SplitMode::Balance) SyncTransferLines();
  if (is_editing_split_ || is_split_) RecalculateAmountRemaining();
}

void RecordRowViewModel::SyncTransferLines() {
  // A transfer shown as one amount: the row's own line takes the amount and the other line its
  // opposite. Anything else (an exchange, three accounts) is left for the split editor, and
  // saving refuses the row's amount.
  const std::vector<SplitLineViewModel*> lines = split_lines_->Typed();
  if (lines.size() != 2) return;
  if (!CurrencyEquivalence::AreSame(lines[0]->Currency(), currency_) ||
      !CurrencyEquivalence::AreSame(lines[1]->Currency(), currency_)) {
    return;
  }
  // The second line is the row's own only if it carries the row's account and the first does not;
  // otherwise the first is taken. On a Checking row set to -50 with the lines Savings and
  // Checking, this gives 1: Checking gets -50 and Savings 50.
  const std::size_t own =
      lines[1]->AccountName() == account_name_ && lines[0]->AccountName() != account_name_ ? 1 : 0;
  lines[own]->SetAmount(amount_);
  lines[1 - own]->SetAmount(-amount_);
}

void RecordRowViewModel::AnnouncePayeePopulator() {
  if (payee_populator_) {
    // deleteLater waits for the event loop, so a populator that is still in a call is not
    // destroyed under it. Clearing the pointer makes the next PayeePopulator call create a new
    // one.
    payee_populator_->deleteLater();
    payee_populator_ = nullptr;
  }
  OnPropertyChanged(QStringLiteral("PayeePopulator"));
}

// ---- computed values ----

QString RecordRowViewModel::StatusDisplay() const {
  switch (status_) {
    case ClearedStatus::Pending:
      return QStringLiteral("!");
    case ClearedStatus::Cleared:
      return QStringLiteral("*");
    case ClearedStatus::Uncleared:
      break;
  }
  return {};
}

QString RecordRowViewModel::AmountText() const { return RegisterTextEntry::AmountText(amount_); }

void RecordRowViewModel::SetAmountText(const QString& text) {
  if (const std::optional<Decimal> amount = RegisterTextEntry::ParseAmount(text)) {
    SetAmount(*amount);
  }
  // Announced even when the text could not be parsed or the amount stayed the same, so the input
  // field returns to the formatted stored value.
  OnPropertyChanged(QStringLiteral("AmountText"));
}

void RecordRowViewModel::SetDateText(const QString& text) {
  if (const std::optional<QDate> date = RegisterTextEntry::ParseDate(text)) SetDate(*date);
}

void RecordRowViewModel::SetDateAsDateTime(const QDateTime& value) {
  if (!value.isValid()) return;
  SetDate(value.date());
  OnPropertyChanged(QStringLiteral("DateAsDateTime"));
}

// Reads the payee as transfer wording first. If that gives no name, the whole payee is compared
// with asset and liability account names, so a plain "Savings" also names a transfer target.
std::optional<QString> RecordRowViewModel::NamedTransferAccount() const {
  if (std::optional<QString> name = TransferPayeeResolver::ParseAccount(payee_)) {
    if (!name->isEmpty()) return name;
  }
  if (context_) return context_->GetMatchingAccountName(payee_);
  return std::nullopt;
}

bool RecordRowViewModel::IsTransfer() const {
  if (backing_) {
    if (backing_->IsTransfer()) return true;
    // A stored record that is no transfer stays so while its payee is unedited, even if the payee
    // happens to equal an account name. The text decides only once it differs.
    if (payee_ == backing_->Payee) return false;
  }
  return NamedTransferAccount().has_value();
}

std::optional<AccountType> RecordRowViewModel::ResolveAccountType() const {
  if (context_) {
    if (std::optional<AccountType> type = context_->GetAccountType(account_name_)) return type;
  }
  // An account the context does not index can still appear in the row's own record; its type is
  // then inferred from the path there.
  if (backing_) {
    if (std::optional<AccountPath> path = backing_->FindAccountByDisplayName(account_name_)) {
      return path->InferType();
    }
  }
  return std::nullopt;
}

bool RecordRowViewModel::IsTrackingAccount() const {
  return ResolveAccountType() == AccountType::Tracking();
}

// Tracking accounts, transfers and split entries carry no single category, so none is asked for.
// "Uncategorized" in any case counts the same as blank.
bool RecordRowViewModel::NeedsCategory() const {
  if (IsTrackingAccount() || IsTransfer() || is_split_ || is_editing_split_) return false;
  return IsBlank(category_name_) ||
         category_name_.compare(QStringLiteral("Uncategorized"), Qt::CaseInsensitive) == 0;
}

bool RecordRowViewModel::IsNewAccount() const {
  return !IsBlank(account_name_) &&
         !AvailableAccountNames().contains(account_name_, Qt::CaseInsensitive);
}

bool RecordRowViewModel::IsNewCategory() const {
  return !IsBlank(category_name_) &&
         !AvailableCategoryNames().contains(category_name_, Qt::CaseInsensitive);
}

bool RecordRowViewModel::IsLinked() const {
  return backing_ && RecordRowRules::IsLinked(*backing_);
}

bool RecordRowViewModel::HasAttachment() const {
  return backing_ && !backing_->Attachments()->empty();
}

std::optional<QString> RecordRowViewModel::TransferCounterpartAccount() const {
  if (!backing_ || !IsTransfer()) return std::nullopt;
  // The answer depends on the account shown: the same transfer names the other side when seen from
  // either account.
  return RecordRowRules::CounterpartAccount(*backing_, account_name_);
}

QStringList RecordRowViewModel::TransferAccounts() const {
  if (!backing_ || !IsTransfer()) return {};
  return RecordRowRules::TransferAccounts(*backing_);
}

std::optional<QString> RecordRowViewModel::OriginalCategoryName() const {
  const QStringList names = OriginalCategoryNames();
  if (names.isEmpty()) return std::nullopt;
  return names.first();
}

QStringList RecordRowViewModel::OriginalCategoryNames() const {
  return backing_ ? RecordRowRules::CategoryNames(*backing_) : QStringList();
}

QStringList RecordRowViewModel::AvailableAccountNames() const {
  return context_ ? context_->GetAvailableAccountNames() : QStringList();
}

QStringList RecordRowViewModel::AvailableCategoryNames() const {
  if (!context_ || !context_->CategoryNames()) return {};
  // The first pair of parentheses fetches the source and the second calls it, so the names are
  // asked for anew on each call.
  return context_->CategoryNames()();
}

QStringList RecordRowViewModel::AvailableCurrencies() const {
  QStringList currencies = context_ ? context_->GetAvailableCurrencies() : QStringList();
  // A currency no posting uses yet is still listed, so the row's present value can be found among
  // the choices.
  if (!currency_.isEmpty() && !currencies.contains(currency_)) currencies.append(currency_);
  return currencies;
}

AutoCompletePopulator* RecordRowViewModel::PayeePopulator() {
  if (!payee_populator_) {
    // The populator's function may run after the row is gone; the QPointer turns null then and the
    // function returns no rows.
    QPointer<RecordRowViewModel> self(this);
    payee_populator_ = new AutoCompletePopulator(
        [self](QString text, CancellationToken cancel) -> QCoro::Task<QVariantList> {
          if (!self || !self->context_) co_return QVariantList();
          // The walks over the whole journal (payees, scores, the fuzzy search) run on a
          // worker; the UI thread only takes the rows in.
          std::shared_ptr<const RecordContext> context = self->context_->Snapshot();
          // Account, amount and date are copied on the UI thread before the work moves to the
          // pool. The worker must not reach back into the row, so the lambda below captures these
          // copies and shares ownership of the snapshot.
          const QString account = self->account_name_;
          // Zero means no amount entered yet; passing none gives the "To/From" wording instead of
          // a direction.
          const std::optional<Decimal> amount =
              self->amount_.IsZero() ? std::nullopt : std::optional<Decimal>(self->amount_);
          const QDate today = Today();
          auto work = [context = std::move(context), account, amount, text, today, cancel] {
            // A search cancelled while waiting for a worker ends here, before it walks the
            // journal.
            if (cancel.IsCancellationRequested()) return std::vector<AutoCompleteRow>();
            return PayeeSuggestions::For(*context, account, amount, text, today);
          };
          QCoro::Task<std::vector<AutoCompleteRow>> populating = RunOnPoolAsync(std::move(work));
          const std::vector<AutoCompleteRow> rows = co_await std::move(populating);
          co_return AutoCompleteRow::ToVariantList(rows);
        },
        this);
  }
  return payee_populator_;
}

// Gives the same rows at once on the calling thread, reading the live context instead of a
// snapshot.
std::vector<AutoCompleteRow> RecordRowViewModel::PopulatePayeeOptions(const QString& text) const {
  if (!context_) return {};
  return PayeeSuggestions::For(*context_, account_name_,
                               amount_.IsZero() ? std::nullopt : std::optional<Decimal>(amount_),
                               text, Today());
}

// ---- loading ----

void RecordRowViewModel::LoadFromRecord(const Record& record,
                                        const std::optional<QString>& account_name) {
  FlagGuard loading(is_loading_);
  SetDate(record.Date);
  SetMemo(record.Memo().value_or(QString()));
  SetStatus(record.Status);

  const PostingSpan& postings = *record.Postings;
  // A negative index means no posting was picked; the account is then empty and the currency falls
  // back to the formatter's symbol.
  const int primary = RecordRowEditor::PickPrimaryPosting(postings, account_name);
  const Posting* primary_posting =
      primary >= 0 ? &postings[static_cast<std::size_t>(primary)] : nullptr;

  SetAccountName(primary_posting ? primary_posting->Account.DisplayName() : QString());
  if (primary_posting && primary_posting->Amount &&
      !primary_posting->Amount->Commodity.Symbol.isEmpty()) {
    SetCurrency(primary_posting->Amount->Commodity.Symbol);
  } else {
    SetCurrency(CurrencySymbol());
  }

  int category = -1;
  // Tested before the split check, so a transfer is shown as balancing lines with an empty
  // category and not labelled "Exchange".
  if (record.IsTransfer()) {
    SetMode(SplitMode::Balance);
    SetIsSplit(true);
    SetCategoryName(QString());
    LoadSplitLinesFromRecord(record);
  } else if (RecordRowRules::IsSplitRecord(record)) {
    const bool allocation = RecordRowRules::IsAllocation(postings);
    SetMode(allocation ? SplitMode::Allocation : SplitMode::Balance);
    SetIsSplit(true);
    SetCategoryName(allocation ? kSplit : kExchange);
    LoadSplitLinesFromRecord(record);
  } else {
    SetMode(SplitMode::None);
    SetIsSplit(false);
    ClearSplitLines();
    // Only a plain record gets a category posting. For transfers and splits the index stays -1 and
    // is remembered so in loaded_.
    category = RecordRowRules::PickCategoryPosting(postings, primary_posting);
    SetCategoryName(category >= 0
                        ? postings[static_cast<std::size_t>(category)].Account.DisplayName()
                        : QString());
  }

  SetAmount(RecordRowRules::HeadlineAmount(record, primary_posting, mode_ == SplitMode::Balance,
                                           currency_));

  std::function<bool(const QString&)> is_credit_card;
  if (context_) {
    // The function owns a share of the context instead of pointing to the row.
    is_credit_card = [context = context_](const QString& name) {
      return context->IsAccountCreditCard(name);
    };
  }
  SetPayee(RecordRowRules::Payee(record, primary_posting, account_name_, is_credit_card));

  // Copied from the fields rather than the record, after all setters have run. ToRecord can then
  // compare what the row showed with what it shows now, including texts that were derived, such as
  // the payee.
  loaded_ = Loaded{.Date = date_,
                   .Payee = payee_,
                   .Memo = memo_,
                   .Status = status_,
                   .AccountName = account_name_,
                   .CategoryName = category_name_,
                   .Amount = amount_,
                   .Currency = currency_,
                   .Mode = mode_,
                   .IsSplit = is_split_,
                   .Primary = primary,
                   .Category = category};
  MarkClean();
  // Touches derived values only, so the row stays clean.
  if (is_split_) RecalculateAmountRemaining();
}

void RecordRowViewModel::UpdateFromRecord(const Record& record) {
  backing_ = record;
  id_ = record.Id;
  // Passing the present account keeps a transfer on the side the row was showing.
  LoadFromRecord(record,
                 account_name_.isEmpty() ? std::nullopt : std::optional<QString>(account_name_));
  // These values are computed from backing_ or id_, which no setter announces.
  OnPropertyChanged(QStringLiteral("IsNew"));
  OnPropertyChanged(QStringLiteral("Id"));
  OnPropertyChanged(QStringLiteral("IsNewCategory"));
  OnPropertyChanged(QStringLiteral("IsLinked"));
  OnPropertyChanged(QStringLiteral("HasAttachment"));
  OnPropertyChanged(QStringLiteral("IsTransfer"));
  OnPropertyChanged(QStringLiteral("TransferAccounts"));
  OnPropertyChanged(QStringLiteral("TransferCounterpartAccount"));
  OnPropertyChanged(QStringLiteral("OriginalCategoryName"));
}

// Takes over the saved record and its id without reloading: the fields, loaded_ and the dirty mark
// stay as they are, so text typed in the meantime is not overwritten.
void RecordRowViewModel::RebaseOnSaved(const Record& record) {
  backing_ = record;
  id_ = record.Id;
  OnPropertyChanged(QStringLiteral("IsNew"));
  OnPropertyChanged(QStringLiteral("Id"));
}

void RecordRowViewModel::CancelEdit() {
  SetIsEditingSplit(false);
  if (backing_) {
    // The row keeps the side it was showing (a transfer is shown from either account).
    LoadFromRecord(*backing_, loaded_.AccountName);
    OnPropertyChanged(QStringLiteral("IsTransfer"));
    return;
  }
  {
    FlagGuard loading(is_loading_);
    SetDate(Today());
    SetPayee(QString());
    SetMemo(QString());
    SetAccountName(QString());
    SetCategoryName(QString());
    SetAmount(Decimal::Zero);
    SetStatus(ClearedStatus::Uncleared);
    SetIsSplit(false);
    ClearSplitLines();
  }
  // The guard only held back new marks; the mark left by the cancelled edit has to be removed
  // here.
  MarkClean();
  OnPropertyChanged(QStringLiteral("IsTransfer"));
}

// ---- the split editor ----

QString RecordRowViewModel::AddLineLabel() const {
  return mode_ == SplitMode::Balance ? QStringLiteral("+ Add account")
                                     : QStringLiteral("+ Add split");
}

QString RecordRowViewModel::EditorSummary() const {
  return mode_ == SplitMode::Balance ? BalanceKindLabel() : kSplit;
}

QString RecordRowViewModel::EditorTooltip() const {
  if (mode_ != SplitMode::Balance) return QStringLiteral("Edit split");
  return QStringLiteral("Edit ") + QLocale().toLower(BalanceKindLabel());
}

QString RecordRowViewModel::BalanceKindLabel() const {
  const auto is_currency = [this](const QString& commodity) {
    // Without a context there is no journal catalog to ask, so the general list of known
    // currencies decides.
    return context_ ? context_->IsCurrency(commodity) : CurrencyEquivalence::IsKnown(commodity);
  };
  return SplitEditorTexts::BalanceKind(LineFigures(), is_currency);
}

bool RecordRowViewModel::HasOffsettingLines() const {
  return SplitEditorTexts::HasOffsettingLines(LineFigures());
}

std::vector<SplitLineFigures> RecordRowViewModel::LineFigures() const {
  std::vector<SplitLineFigures> figures;
  for (const SplitLineViewModel* line : split_lines_->Typed()) {
    figures.push_back({line->AccountName(), line->Amount(), line->Currency()});
  }
  return figures;
}

QString RecordRowViewModel::RemainingText() const {
  return SplitEditorTexts::Remaining(amount_remaining_, BalanceNeedsOffset());
}

// Concerns a row without a backing record whose lines use several commodities. Such amounts cannot
// be summed to zero, so the editor asks for lines that offset each other instead.
bool RecordRowViewModel::BalanceNeedsOffset() const {
  return mode_ == SplitMode::Balance && !IsSingleCommodity() && !backing_ && !HasOffsettingLines();
}

QStringList RecordRowViewModel::AvailableEditorAccounts() const {
  if (mode_ == SplitMode::Balance) return AvailableAccountNames();
  return AvailableCategoryNames();
}

bool RecordRowViewModel::IsSingleCommodity() const {
  return SplitEditorTexts::IsSingleCommodity(LineFigures());
}

Command* RecordRowViewModel::EnterSplitModeCommand() {
  return EnsureCommand(enter_split_mode_command_, [this] { EnterSplitMode(); });
}

Command* RecordRowViewModel::MakeTransferCommand() {
  return EnsureCommand(make_transfer_command_, [this] { MakeTransfer(); });
}

Command* RecordRowViewModel::AddSplitLineCommand() {
  return EnsureCommand(add_split_line_command_, [this] { AddSplitLine(); });
}

Command* RecordRowViewModel::CancelSplitCommand() {
  return EnsureCommand(cancel_split_command_, [this] { CancelSplit(); });
}

AsyncCommand* RecordRowViewModel::ApproveSplitCommand() {
  return EnsureAsyncCommand(
      approve_split_command_, [this] { return ApproveSplitAsync(); },
      [this] { return CanApproveSplit(); });
}

AsyncCommand* RecordRowViewModel::RemoveSplitCommand() {
  return EnsureAsyncCommand(remove_split_command_, [this] { return RemoveSplitAsync(); });
}

AsyncCommand* RecordRowViewModel::FilterToThisTransferCommand() {
  return EnsureAsyncCommand(filter_to_this_transfer_command_,
                            [this] { return FilterToThisTransfer(); });
}

AsyncCommand* RecordRowViewModel::ShowAttachmentsCommand() {
  return EnsureAsyncCommand(show_attachments_command_, [this] { return ShowAttachments(); });
}

void RecordRowViewModel::OpenSplitEditor(SplitMode mode) {
  if (is_editing_split_) return;
  // A row that is already split keeps its mode and lines, whichever command opened the editor.
  // Otherwise it starts with two empty lines, the fewest that can be approved.
  if (!is_split_) {
    SetMode(mode);
    ClearSplitLines();
    split_lines_->Append(CreateSplitLine());
    split_lines_->Append(CreateSplitLine());
    // Called after both lines are in, since whether a line can be removed depends on how many
    // there are.
    NotifySplitLinesCanRemove();
  }
  SetIsEditingSplit(true);
  RecalculateAmountRemaining();
}

void RecordRowViewModel::EnterSplitMode() { OpenSplitEditor(SplitMode::Allocation); }

void RecordRowViewModel::MakeTransfer() { OpenSplitEditor(SplitMode::Balance); }

void RecordRowViewModel::AddSplitLine() {
  split_lines_->Append(CreateSplitLine());
  RecalculateAmountRemaining();
  NotifySplitLinesCanRemove();
}

void RecordRowViewModel::RemoveSplitLine(SplitLineViewModel* line) {
  // Two lines are the minimum CanApproveSplit accepts.
  if (split_lines_->rowCount() <= 2) return;
  if (!split_lines_->Remove(line)) return;
  // The map is keyed by address. An entry left behind could hand the removed line's posting to a
  // later line created at the same address. loaded_line_sources_ keeps the index, so ToRecord
  // still reports that this posting had been shown as a line.
  line_sources_.remove(line);
  RecalculateAmountRemaining();
  NotifySplitLinesCanRemove();
}

void RecordRowViewModel::ClearSplitLines() {
  // Emptied along with the list, which owns the lines, so no key outlives the line it points to.
  line_sources_.clear();
  if (!split_lines_->IsEmpty()) split_lines_->Clear();
}

void RecordRowViewModel::NotifySplitLinesCanRemove() {
  for (SplitLineViewModel* line : split_lines_->Typed()) line->NotifyCanRemoveChanged();
}

bool RecordRowViewModel::CanApproveSplit() const {
  return split_lines_->rowCount() >= 2 && amount_remaining_.IsZero();
}

QCoro::Task<> RecordRowViewModel::ApproveSplitAsync() {
  // The split flag goes up before the editing flag goes down; in the other order NeedsCategory
  // would briefly turn true for an unsplit row.
  SetIsSplit(true);
  SetIsEditingSplit(false);
  SetCategoryName(mode_ == SplitMode::Balance ? kExchange : kSplit);
  // Changes to the lines do not mark the row dirty by themselves, and CommitChangesAsync returns
  // at once for a clean row.
  MarkDirty();
  co_await WhileAlive(CommitChangesAsync());
}

void RecordRowViewModel::CancelSplit() {
  SetIsEditingSplit(false);
  // A transfer is edited as lines too; cancelling shows its stored lines again.
  if (backing_ && (RecordRowRules::IsSplitRecord(*backing_) || backing_->IsTransfer())) {
    FlagGuard loading(is_loading_);
    // Reads the lines from the record again. The guard keeps this from counting as an edit, and
    // the remainder is recalculated only once all lines are in.
    LoadSplitLinesFromRecord(*backing_);
    RecalculateAmountRemaining();
    return;
  }
  // A split approved but not yet in the backing record has no stored lines to go back to, so its
  // lines stay as they are. An unsplit row drops the lines the editor had opened with.
  if (is_split_) return;
  SetMode(SplitMode::None);
  ClearSplitLines();
  RecalculateAmountRemaining();
}

QCoro::Task<> RecordRowViewModel::RemoveSplitAsync() {
  SetIsSplit(false);
  SetIsEditingSplit(false);
  SetMode(SplitMode::None);
  ClearSplitLines();
  // The category held "Split" or "Exchange", which is no real category to save.
  SetCategoryName(QString());
  MarkDirty();
  co_await WhileAlive(CommitChangesAsync());
}

void RecordRowViewModel::RecalculateAmountRemaining() {
  Decimal sum;
  for (const SplitLineViewModel* line : split_lines_->Typed()) sum += line->DeclaredContribution();
  Decimal remaining;
  if (mode_ != SplitMode::Balance) {
    // Allocation spreads the row's amount over the lines: with 100 and contributions of 60 and 30,
    // 10 remains.
    remaining = amount_ - sum;
  } else if (IsSingleCommodity() || backing_) {
    // Balancing lines have to cancel out: 50 and -50 leave 0, whatever the row's amount is.
    remaining = sum;
  } else {
    // A new entry in several commodities counts as settled once it has offsetting lines; until
    // then the sum of the contributions stands as the remainder.
    remaining = HasOffsettingLines() ? Decimal::Zero : sum;
  }
  // Differences below half a cent do not block approval: 0.004 becomes 0, while 0.005 becomes
  // 0.01.
  SetAmountRemaining(remaining.Round(2, MidpointRounding::AwayFromZero));
  // Announced even if the remainder is unchanged, because these texts also depend on the accounts
  // and currencies of the lines.
  OnPropertyChanged(QStringLiteral("RemainingText"));
  OnPropertyChanged(QStringLiteral("BalanceNeedsOffset"));
  OnPropertyChanged(QStringLiteral("BalanceKindLabel"));
  OnPropertyChanged(QStringLiteral("IsSingleCommodity"));
  OnPropertyChanged(QStringLiteral("EditorSummary"));
  OnPropertyChanged(QStringLiteral("EditorTooltip"));
}

SplitLineViewModel* RecordRowViewModel::CreateSplitLine() {
  auto* line = new SplitLineViewModel(
      [this](SplitLineViewModel* removed) { RemoveSplitLine(removed); },
      [this] { return AvailableEditorAccounts(); }, [this] { return split_lines_->rowCount() > 2; },
      [this] { return AvailableCurrencies(); });
  // Set before the handler is connected, so a line's own setup does not trigger a recalculation.
  line->SetCurrency(currency_);
  line->SetRowCurrency(currency_);
  QPointer<SplitLineViewModel> guarded(line);
  connect(line, &ViewModelBase::PropertyChanged, this, [this, guarded](const QString& name) {
    if (!guarded) return;
    if (name == QStringLiteral("Amount") || name == QStringLiteral("Currency")) {
      RecalculateAmountRemaining();
    } else if (name == QStringLiteral("AccountName")) {
      // A line added in Balance mode takes the commodity its account uses most. A line read from a
      // stored posting keeps its currency, and so do allocation lines. The SetCurrency below comes
      // back through this handler and updates the remainder.
      if (mode_ != SplitMode::Balance || guarded->SourcePosting() || !context_) return;
      const std::optional<QString> commodity =
          context_->GetAccountCommodity(guarded->AccountName());
      if (commodity && !commodity->isEmpty()) guarded->SetCurrency(*commodity);
    }
  });
  return line;
}

void RecordRowViewModel::LoadSplitLinesFromRecord(const Record& record) {
  ClearSplitLines();
  loaded_line_sources_.clear();
  const PostingSpan& postings = *record.Postings;
  std::vector<SplitLineViewModel*> lines;
  for (const RecordRowRules::SplitLine& reading :
       RecordRowRules::SplitLines(record, mode_ == SplitMode::Balance, currency_)) {
    SplitLineViewModel* line = CreateSplitLine();
    // Must come before SetAccountName: the handler from CreateSplitLine skips lines with a source
    // posting, and would otherwise put the account's usual commodity in place of the default
    // currency.
    line->SetSourcePosting(postings[static_cast<std::size_t>(reading.Posting)]);
    line->SetAccountName(reading.AccountName);
    line->SetMemo(reading.Memo);
    if (reading.HasAmount) {
      line->SetRowCurrency(currency_);
      line->SetCurrency(reading.Currency);
      line->SetConversionRate(reading.Rate);
      line->SetAmount(reading.Amount);
    }
    line_sources_.insert(line, reading.Posting);
    // A record of what was loaded, which stays when the user removes a line; line_sources_ follows
    // the lines still present.
    loaded_line_sources_.insert(reading.Posting);
    lines.push_back(line);
  }
  // The lines go in together once they are filled. The remainder is not brought up to date here,
  // so LoadFromRecord and CancelSplit recalculate it afterwards.
  split_lines_->Reset(std::move(lines));
  NotifySplitLinesCanRemove();
}

// ---- rebuilding and committing ----

AccountPath RecordRowViewModel::ResolveAssetAccountPath(const QString& display_name) const {
  return RecordRowEditor::ResolveAssetAccountPath(backing_, AccountPathFinder(), display_name);
}

std::function<std::optional<AccountPath>(const QString&)> RecordRowViewModel::AccountPathFinder()
    const {
  if (!context_) return {};
  return [context = context_](const QString& name) {
    // The display name has priority; a typed full path is tried when no display name matches.
    if (std::optional<AccountPath> path = context->ResolveAccountPathByDisplayName(name)) {
      return path;
    }
    return context->ResolveAccountPathByFullName(name);
  };
}

// Only gathers values and leaves the row unchanged. RecordRowEditor gets the present state, the
// loaded state and the indices of the postings they came from, so it can relate an edit to the
// posting behind it.
Record RecordRowViewModel::ToRecord() const {
  RecordRowEdit edit{
      .Backing = backing_,
      .Id = id_,
      .Row = {.Date = date_,
              .Payee = payee_,
              .Memo = memo_,
              .Status = status_,
              .AccountName = account_name_,
              .CategoryName = category_name_,
              .Amount = amount_,
              .Currency = currency_},
      .Loaded = {.Date = loaded_.Date,
                 .Payee = loaded_.Payee,
                 .Memo = loaded_.Memo,
                 .Status = loaded_.Status,
                 .AccountName = loaded_.AccountName,
                 .CategoryName = loaded_.CategoryName,
                 .Amount = loaded_.Amount,
                 .Currency = loaded_.Currency},
      .LoadedIsSplit = loaded_.IsSplit,
      .LoadedPrimary = loaded_.Primary,
      .LoadedCategory = loaded_.Category,
      .IsSplit = is_split_,
      .IsEditingSplit = is_editing_split_,
      .Balance = mode_ == SplitMode::Balance,
      .Lines = {},
      .LoadedLineSources = loaded_line_sources_,
      .NamedTransferAccount = NamedTransferAccount(),
      .BackingHasTransferPayee = backing_ && RecordContext::IsTransferPayee(backing_->Payee),
      .FindAccountPath = AccountPathFinder(),
      .AmountStyleExample = {},
  };
  if (context_) {
    edit.AmountStyleExample = [context = context_](const QString& commodity) {
      return context->AmountStyleExample(commodity);
    };
  }
  // Worked out once from the backing record, so all lines are built under the same root.
  const QString root = RecordRowEditor::SplitRoot(backing_);
  const auto resolve = [this](const QString& name) { return ResolveAssetAccountPath(name); };
  for (const SplitLineViewModel* line : split_lines_->Typed()) {
    // A line loaded from the record's third posting has source 2; a line the user added has none.
    const auto source = line_sources_.constFind(line);
    edit.Lines.push_back(RecordRowLine{
        .AccountName = line->AccountName(),
        .Amount = line->Amount(),
        .Currency = line->Currency(),
        .Memo = line->Memo(),
        .Source = source != line_sources_.cend() ? std::optional<int>(*source) : std::nullopt,
        .Built = line->ToPosting(mode_, root, resolve)});
  }
  return RecordRowEditor(edit).ToRecord();
}

QCoro::Task<> RecordRowViewModel::CommitChangesAsync() {
  // A clean row has nothing to write, so repeated commits cost nothing.
  if (!is_dirty_ || !context_) co_return;
  if (IsBlank(payee_) && backing_ && !IsBlank(backing_->Payee)) {
    // A record never loses its payee by being cleared; the row's other changes are still saved.
    FlagGuard loading(is_loading_);
    // The guard keeps the restored text from counting as another edit; the row stays dirty from
    // the change that brought it here.
    SetPayee(loaded_.Payee);
  }
  if (!context_->SaveCallback) {
    // With no one to save to, the edit is taken as finished instead of leaving the row dirty for
    // good.
    MarkClean();
    co_return;
  }
  // The register marks the row clean once its values are written; a failed save leaves it dirty.
  auto save = context_->SaveCallback;
  // `save` is a copy held in this coroutine's frame, so the function object lasts through the wait
  // even if the row's context goes away. The two methods below copy their callbacks likewise.
  co_await WhileAlive(save(this));
}

// For callers that cannot await: starts the commit and returns without waiting for its result.
void RecordRowViewModel::commitChanges() { StartAsync(CommitChangesAsync()); }

QCoro::Task<> RecordRowViewModel::FilterToThisTransfer() {
  // Without a register callback the command quietly does nothing.
  if (!context_ || !context_->FilterToTransferCallback) co_return;
  auto callback = context_->FilterToTransferCallback;
  co_await WhileAlive(callback(this));
}

QCoro::Task<> RecordRowViewModel::ShowAttachments() {
  if (!context_ || !context_->AttachmentsCallback) co_return;
  auto callback = context_->AttachmentsCallback;
  co_await WhileAlive(callback(this));
}

}  // namespace quintavel
