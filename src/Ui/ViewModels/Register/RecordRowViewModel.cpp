#include "Ui/ViewModels/Register/RecordRowViewModel.h"

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QLocale>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "Application/Services/FuzzySearchService.h"
#include "Domain/Services/TransferPayeeResolver.h"
#include "Domain/ValueObjects/CategoryPath.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/SignedAmountText.h"

namespace quintavel {

namespace {

const QString kDefaultOwnAccount = QStringLiteral("Assets:Checking");
const QString kDefaultEquity = QStringLiteral("Equity:Adjustment");
const QString kSplit = QStringLiteral("Split");
const QString kExchange = QStringLiteral("Exchange");

const QString kMorePostings = QStringLiteral(
    "This record has more postings than its row shows, so its amount cannot be changed here "
    "without losing some of them. Edit it in the journal file.");
const QString kPricedPostings = QStringLiteral(
    "This record carries a price or cost the row cannot show, so its amount cannot be changed "
    "here without losing it. Edit it in the journal file.");
const QString kBalanceAssertion = QStringLiteral(
    "This record asserts an account balance that a new amount would break, so its amount cannot "
    "be changed here. Edit it in the journal file.");
const QString kNoCategoryPosting = QStringLiteral(
    "This record has no category posting, so a category cannot be set here without rewriting "
    "it. Edit it in the journal file.");
const QString kTransferAmount = QStringLiteral(
    "This record moves more than one amount, so the row's amount alone cannot say what to "
    "change. Change its amounts in its split editor.");
const QString kRestructure = QStringLiteral(
    "This record has more postings than its row shows; turning it into a transfer or a split "
    "here would lose some of them. Edit it in the journal file.");

bool IsCategoryType(AccountType type) {
  return type == AccountType::Income() || type == AccountType::Expense();
}

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Sets a flag for the lifetime of the guard and restores its earlier value.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = saved_; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

bool SameMoney(const std::optional<Money>& a, const std::optional<Money>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->Amount == b->Amount && CurrencyEquivalence::AreSame(a->Commodity.Symbol,
                                                               b->Commodity.Symbol);
}

QDate Today() { return QDate::currentDate(); }

// The magnitude `number` (digits with "." and "," between them) read with `decimal_mark`, the
// other mark grouping digits.
std::optional<Decimal> ReadMagnitude(QString number, QChar decimal_mark) {
  const QChar group = decimal_mark == u'.' ? u',' : u'.';
  number.remove(group);
  number.replace(decimal_mark, u'.');
  if (number.count(u'.') > 1) return std::nullopt;
  return Decimal::TryParse(number);
}

// `amount` written the way `example` (the text a journal wrote for `example_amount`) writes its
// amount: the commodity on the same side with the same spacing, the sign in the same place, the
// same decimal mark and digit grouping, and at least as many decimals. Nothing when the example
// is not one plain amount.
std::optional<QString> AmountInStyleOf(QStringView example, const Decimal& example_amount,
                                       const Decimal& amount) {
  const QString text = example.trimmed().toString();
  qsizetype start = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isDigit()) {
      start = i;
      break;
    }
  }
  if (start < 0) return std::nullopt;
  qsizetype end = start;
  while (end < text.size() && (text[end].isDigit() || text[end] == u'.' || text[end] == u',')) {
    ++end;
  }
  if (!text[end - 1].isDigit()) return std::nullopt;
  QString prefix = text.first(start);
  QString suffix = text.mid(end);
  const QString number = text.mid(start, end - start);
  // Where the example put its minus sign: before the commodity ("-$40.00") or before the digits.
  bool sign_first = false;
  if (prefix.endsWith(u'-')) {
    prefix.chop(1);
  } else if (prefix.startsWith(u'-')) {
    prefix.remove(0, 1);
    sign_first = !prefix.isEmpty();
  }
  if (prefix.contains(u'-') || suffix.contains(u'-') || prefix.contains(u'@') ||
      suffix.contains(u'@') || suffix.contains(u'=') || suffix.contains(u'{') ||
      prefix.contains(u'"') || suffix.contains(u'"')) {
    return std::nullopt;
  }
  // The decimal mark is the one whose reading gives the example's amount back.
  const qsizetype last_mark = std::max(number.lastIndexOf(u'.'), number.lastIndexOf(u','));
  std::optional<QChar> mark;
  for (const QChar candidate : {QChar(u'.'), QChar(u',')}) {
    const std::optional<Decimal> read = ReadMagnitude(number, candidate);
    if (read && *read == example_amount.Abs()) {
      mark = candidate;
      break;
    }
  }
  if (!mark) return std::nullopt;
  const bool has_decimals = last_mark >= 0 && number[last_mark] == *mark;
  const int decimals = has_decimals ? static_cast<int>(number.size() - last_mark - 1) : 0;
  const QChar group = *mark == u'.' ? u',' : u'.';
  const bool grouped = number.contains(group);

  const QString fixed = amount.Abs().ToFixed(std::max(decimals, amount.Abs().Scale()),
                                             MidpointRounding::AwayFromZero);
  const qsizetype dot = fixed.indexOf(u'.');
  const QString integer = dot < 0 ? fixed : fixed.first(dot);
  QString digits;
  for (qsizetype i = 0; i < integer.size(); ++i) {
    if (grouped && i > 0 && (integer.size() - i) % 3 == 0) digits += group;
    digits += integer[i];
  }
  if (dot >= 0) digits += *mark + fixed.mid(dot + 1);
  const bool negative = amount.Sign() < 0;
  if (negative && sign_first) return u'-' + prefix + digits + suffix;
  return prefix + (negative ? QStringLiteral("-") : QString()) + digits + suffix;
}

// The posting given `amount`, its amount text in the style the journal wrote `style_source`'s
// amount (the posting's own, else another of the record in the same commodity): the journal's
// style, not the program's, for a changed amount.
void SetAmountInJournalStyle(Posting& posting, const Money& amount,
                             const std::vector<const Posting*>& style_sources) {
  posting.Amount = amount;
  // An elided amount stays elided; the journal works it out again.
  if (posting.IsInferred) return;
  posting.Written = {};
  for (const Posting* source : style_sources) {
    if (source == nullptr || !source->Written || !source->Written->HasAmount ||
        source->Written->Unread || !source->KeepsWrittenAmount() || !source->Amount ||
        source->IsInferred || source->Price() || source->Cost() ||
        (source->BalanceAssertion() && !source->BalanceAssertion()->isEmpty()) ||
        source->Amount->Commodity.Symbol != amount.Commodity.Symbol) {
      continue;
    }
    const std::optional<QString> text =
        AmountInStyleOf(source->Written->Text(), source->Amount->Amount, amount.Amount);
    if (!text) continue;
    // Only a text that reads back as the amount is kept.
    const std::optional<Money> read = Money::TryParse(*text);
    if (!read || read->Amount != amount.Amount ||
        read->Commodity.Symbol != amount.Commodity.Symbol) {
      continue;
    }
    QExplicitlySharedDataPointer<WrittenAmount> written = WrittenAmount::Create(*text);
    if (!written) return;
    written->HasAmount = true;
    written->Key = WrittenAmount::ReadKey(&*posting.Amount, posting.Price(), posting.Cost(),
                                          posting.BalanceAssertion());
    posting.Written = written;
    return;
  }
}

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
  id_ = backing_ ? backing_->Id : RecordId::NewV7();
  if (backing_) {
    LoadFromRecord(*backing_, account_name);
    return;
  }
  FlagGuard loading(is_loading_);
  SetDate(Today());
  SetStatus(ClearedStatus::Uncleared);
  if (context_) {
    SetCurrency(CurrencyEquivalence::ResolvePreferred(CurrencySymbol(),
                                                      context_->GetAvailableCurrencies()));
  }
  loaded_.Date = date_;
  loaded_.Currency = currency_;
}

RecordRowViewModel::~RecordRowViewModel() = default;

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
  if (!SetProperty(currency_, currency, QStringLiteral("Currency"),
                   {QStringLiteral("AmountDisplay"), QStringLiteral("AvailableCurrencies")})) {
    return;
  }
  MarkDirty();
}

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

void RecordRowViewModel::SetIsSplit(bool split) {
  SetProperty(is_split_, split, QStringLiteral("IsSplit"), {QStringLiteral("NeedsCategory")});
}

void RecordRowViewModel::SetMode(SplitMode mode) {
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
  if (approve_split_command_) approve_split_command_->NotifyCanExecuteChanged();
}

void RecordRowViewModel::MarkDirty() {
  if (is_loading_) return;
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
  static const QStringList kHeaderTexts = {
      QStringLiteral("Payments and Transfers"), QStringLiteral("Known Payees"),
      QStringLiteral("Search to see all payees..."), QStringLiteral("Type to search all payees..."),
  };
  if (kHeaderTexts.contains(payee_)) {
    // A header or hint of the drop-down is not a payee: the row goes back to what it showed.
    FlagGuard loading(is_loading_);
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
  AnnouncePayeePopulator();
}

void RecordRowViewModel::OnCategoryNameChanged() {
  MarkDirty();
  OnPropertyChanged(QStringLiteral("IsNewCategory"));
  OnPropertyChanged(QStringLiteral("NeedsCategory"));
}

void RecordRowViewModel::OnAmountChanged() {
  OnPropertyChanged(QStringLiteral("AmountDisplay"));
  OnPropertyChanged(QStringLiteral("AmountText"));
  OnPropertyChanged(QStringLiteral("IsInflow"));
  OnPropertyChanged(QStringLiteral("IsOutflow"));
  AnnouncePayeePopulator();
  if (is_loading_) return;
  MarkDirty();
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
  const std::size_t own =
      lines[1]->AccountName() == account_name_ && lines[0]->AccountName() != account_name_ ? 1 : 0;
  lines[own]->SetAmount(amount_);
  lines[1 - own]->SetAmount(-amount_);
}

void RecordRowViewModel::AnnouncePayeePopulator() {
  if (payee_populator_) {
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

QString RecordRowViewModel::AmountText() const {
  if (amount_.IsZero()) return {};
  QString text = amount_.ToString();
  const QLocale locale;
  text.replace(u'.', locale.decimalPoint());
  if (text.startsWith(u'-')) text.replace(0, 1, locale.negativeSign());
  return text;
}

void RecordRowViewModel::SetAmountText(const QString& text) {
  if (IsBlank(text)) {
    SetAmount(Decimal::Zero);
  } else {
    QString invariant = text.trimmed();
    const QLocale locale;
    if (locale.decimalPoint() != QStringLiteral(".")) {
      invariant.remove(locale.groupSeparator());
      invariant.replace(locale.decimalPoint(), QStringLiteral("."));
    }
    if (const std::optional<Decimal> amount = SplitLineViewModel::ParseAmountText(invariant)) {
      SetAmount(*amount);
    }
  }
  OnPropertyChanged(QStringLiteral("AmountText"));
}

void RecordRowViewModel::SetDateText(const QString& text) {
  const QString trimmed = text.trimmed();
  QDate date = QDate::fromString(trimmed, Qt::ISODate);
  const QLocale locale;
  if (!date.isValid()) date = locale.toDate(trimmed, QLocale::ShortFormat);
  if (!date.isValid()) date = locale.toDate(trimmed, QLocale::LongFormat);
  if (!date.isValid()) return;
  SetDate(date);
}

void RecordRowViewModel::SetDateAsDateTime(const QDateTime& value) {
  if (!value.isValid()) return;
  SetDate(value.date());
  OnPropertyChanged(QStringLiteral("DateAsDateTime"));
}

std::optional<QString> RecordRowViewModel::TransferAccountForRebuild() const {
  // A payee the user did not change never turns a record into a transfer; a transfer's own
  // payee (shown as "Transfer To: ...") keeps it one.
  if (backing_ && payee_ == loaded_.Payee && !backing_->IsTransfer()) return std::nullopt;
  return NamedTransferAccount();
}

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
    if (payee_ == backing_->Payee) return false;
  }
  return NamedTransferAccount().has_value();
}

std::optional<AccountType> RecordRowViewModel::ResolveAccountType() const {
  if (context_) {
    if (std::optional<AccountType> type = context_->GetAccountType(account_name_)) return type;
  }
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
  if (!backing_) return false;
  return std::any_of(backing_->Postings->begin(), backing_->Postings->end(),
                     [](const Posting& p) { return p.ImportTag() && !p.ImportTag()->isEmpty(); });
}

bool RecordRowViewModel::HasAttachment() const {
  return backing_ && !backing_->Attachments()->empty();
}

std::optional<QString> RecordRowViewModel::TransferCounterpartAccount() const {
  if (!backing_ || !IsTransfer()) return std::nullopt;
  for (const Posting& posting : *backing_->Postings) {
    const QString name = posting.Account.DisplayName();
    if (name != account_name_) return name;
  }
  return std::nullopt;
}

QStringList RecordRowViewModel::TransferAccounts() const {
  QStringList names;
  if (!backing_ || !IsTransfer()) return names;
  for (const Posting& posting : *backing_->Postings) {
    if (!posting.IsAssetOrLiability()) continue;
    const QString name = posting.Account.DisplayName();
    if (!names.contains(name)) names.append(name);
  }
  return names;
}

std::optional<QString> RecordRowViewModel::OriginalCategoryName() const {
  const QStringList names = OriginalCategoryNames();
  if (names.isEmpty()) return std::nullopt;
  return names.first();
}

QStringList RecordRowViewModel::OriginalCategoryNames() const {
  QStringList names;
  if (!backing_) return names;
  for (const Posting& posting : *backing_->Postings) {
    if (posting.IsVirtual() || !IsCategoryType(posting.Account.InferType())) continue;
    const QString name = posting.Account.DisplayName();
    if (!names.contains(name)) names.append(name);
  }
  return names;
}

QStringList RecordRowViewModel::AvailableAccountNames() const {
  return context_ ? context_->GetAvailableAccountNames() : QStringList();
}

QStringList RecordRowViewModel::AvailableCategoryNames() const {
  if (!context_ || !context_->CategoryNames()) return {};
  return context_->CategoryNames()();
}

QStringList RecordRowViewModel::AvailableCurrencies() const {
  QStringList currencies = context_ ? context_->GetAvailableCurrencies() : QStringList();
  if (!currency_.isEmpty() && !currencies.contains(currency_)) currencies.append(currency_);
  return currencies;
}

AutoCompletePopulator* RecordRowViewModel::PayeePopulator() {
  if (!payee_populator_) {
    QPointer<RecordRowViewModel> self(this);
    payee_populator_ = new AutoCompletePopulator(
        [self](QString text, CancellationToken cancel) -> QCoro::Task<QVariantList> {
          if (!self || !self->context_) co_return QVariantList();
          // The walks over the whole journal (payees, scores, the fuzzy search) run on a
          // worker; the UI thread only takes the rows in.
          std::shared_ptr<const RecordContext> context = self->context_->Snapshot();
          const QString account = self->account_name_;
          const std::optional<Decimal> amount =
              self->amount_.IsZero() ? std::nullopt : std::optional<Decimal>(self->amount_);
          const QDate today = Today();
          auto work = [context = std::move(context), account, amount, text, today, cancel] {
            if (cancel.IsCancellationRequested()) return std::vector<AutoCompleteRow>();
            return PopulatePayeeOptions(*context, account, amount, text, today);
          };
          QFuture<std::vector<AutoCompleteRow>> future = QtConcurrent::run(std::move(work));
          const std::vector<AutoCompleteRow> rows = co_await future;
          co_return AutoCompleteRow::ToVariantList(rows);
        },
        this);
  }
  return payee_populator_;
}

std::vector<AutoCompleteRow> RecordRowViewModel::PopulatePayeeOptions(const QString& text) const {
  if (!context_) return {};
  return PopulatePayeeOptions(*context_, account_name_,
                              amount_.IsZero() ? std::nullopt : std::optional<Decimal>(amount_),
                              text, Today());
}

std::vector<AutoCompleteRow> RecordRowViewModel::PopulatePayeeOptions(
    const RecordContext& context, const QString& account, const std::optional<Decimal>& amount,
    const QString& text, const QDate& today) {
  std::vector<AutoCompleteRow> rows;
  const bool searching = !IsBlank(text);

  std::vector<TransferPayee> transfers =
      context.GetTransferPayeeSuggestions(account, amount, today);
  if (searching) {
    transfers = FuzzySearchService::Search(
                    std::move(transfers), text,
                    std::vector<FuzzyField<TransferPayee>>{[](const TransferPayee& row) {
                      return row.TransferAccount() ? row.TransferAccount()->Path.DisplayName()
                                                   : QString();
                    }})
                    .ToVector();
  }
  if (!transfers.empty()) {
    rows.push_back(PayeeGroup(QStringLiteral("Payments and Transfers")));
    rows.insert(rows.end(), transfers.begin(), transfers.end());
  }

  std::vector<KnownPayee> known;
  bool more = false;
  if (searching) {
    known = FuzzySearchService::Search(
                context.GetAllKnownPayees(), text,
                std::vector<FuzzyField<KnownPayee>>{[](const KnownPayee& row) { return row.Text; }})
                .ToVector();
    if (known.empty()) return rows;
  } else {
    known = context.GetTopKnownPayees(25, account, today);
    more = context.GetAvailablePayees().size() > 25;
  }
  rows.push_back(PayeeGroup(QStringLiteral("Known Payees")));
  rows.insert(rows.end(), known.begin(), known.end());
  if (more) rows.push_back(PayeeGroup(QStringLiteral("Type to search all payees...")));
  return rows;
}

// ---- loading ----

void RecordRowViewModel::LoadFromRecord(const Record& record,
                                        const std::optional<QString>& account_name) {
  FlagGuard loading(is_loading_);
  SetDate(record.Date);
  SetMemo(record.Memo().value_or(QString()));
  SetStatus(record.Status);

  const std::vector<Posting>& postings = *record.Postings;
  int primary = -1;
  if (account_name && !account_name->isEmpty()) {
    for (std::size_t i = 0; i < postings.size(); ++i) {
      if (postings[i].IsAssetOrLiability() && postings[i].Account.DisplayName() == *account_name) {
        primary = static_cast<int>(i);
        break;
      }
    }
  }
  if (primary < 0) {
    for (std::size_t i = 0; i < postings.size(); ++i) {
      if (postings[i].IsAssetOrLiability()) {
        primary = static_cast<int>(i);
        break;
      }
    }
  }
  if (primary < 0) {
    for (std::size_t i = 0; i < postings.size(); ++i) {
      if (!postings[i].IsVirtual() && postings[i].Amount) {
        primary = static_cast<int>(i);
        break;
      }
    }
  }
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
  if (record.IsTransfer()) {
    SetMode(SplitMode::Balance);
    SetIsSplit(true);
    SetCategoryName(QString());
    LoadSplitLinesFromRecord(record);
  } else if (IsSplitRecord(record)) {
    const bool allocation = std::any_of(postings.begin(), postings.end(), [](const Posting& p) {
      return !p.IsVirtual() && IsCategoryType(p.Account.InferType());
    });
    SetMode(allocation ? SplitMode::Allocation : SplitMode::Balance);
    SetIsSplit(true);
    SetCategoryName(allocation ? kSplit : kExchange);
    LoadSplitLinesFromRecord(record);
  } else {
    SetMode(SplitMode::None);
    SetIsSplit(false);
    ClearSplitLines();
    const bool tracking =
        primary_posting && primary_posting->Account.InferType() == AccountType::Tracking();
    QString category_name;
    for (std::size_t i = 0; i < postings.size() && !tracking; ++i) {
      const AccountType type = postings[i].Account.InferType();
      if (!postings[i].IsVirtual() && (IsCategoryType(type) || type == AccountType::Equity())) {
        category = static_cast<int>(i);
        category_name = postings[i].Account.DisplayName();
        break;
      }
    }
    SetCategoryName(category_name);
  }

  SetAmount(GetHeadlineAmount(record, primary_posting, mode_, currency_));

  QString payee = record.Payee;
  if (record.IsTransfer() && primary_posting && primary_posting->Amount) {
    for (const Posting& posting : postings) {
      if (!posting.IsAssetOrLiability()) continue;
      const QString other = posting.Account.DisplayName();
      if (other == account_name_) continue;
      const bool card = context_ && (context_->IsAccountCreditCard(account_name_) ||
                                     context_->IsAccountCreditCard(other));
      payee = (card ? QStringLiteral("Payment") : QStringLiteral("Transfer")) +
              (primary_posting->Amount->Amount.Sign() < 0 ? QStringLiteral(" To: ")
                                                          : QStringLiteral(" From: ")) +
              other;
      break;
    }
  }
  SetPayee(payee);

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
  if (is_split_) RecalculateAmountRemaining();
}

void RecordRowViewModel::UpdateFromRecord(const Record& record) {
  backing_ = record;
  id_ = record.Id;
  LoadFromRecord(record, account_name_.isEmpty() ? std::nullopt
                                                 : std::optional<QString>(account_name_));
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
  MarkClean();
  OnPropertyChanged(QStringLiteral("IsTransfer"));
}

Decimal RecordRowViewModel::GetHeadlineAmount(const Record& record, const Posting* primary,
                                              SplitMode mode, const QString& currency) {
  if (primary && primary->Amount) return primary->Amount->Amount;
  Decimal sum;
  if (mode == SplitMode::Balance) {
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount) continue;
      if (CurrencyEquivalence::AreSame(posting.Amount->Commodity.Symbol, currency)) {
        sum += posting.Amount->Amount;
      }
    }
    return sum.Round(2, MidpointRounding::AwayFromZero);
  }
  for (const Posting& posting : *record.Postings) {
    if (&posting == primary || (primary && posting == *primary)) continue;
    if (posting.IsVirtual() || !posting.Amount) continue;
    const Decimal rate =
        record.GetInlinePrice(posting.Amount->Commodity.Symbol, currency).value_or(Decimal::One);
    sum += posting.Amount->Amount * rate;
  }
  return (-sum).Round(2, MidpointRounding::AwayFromZero);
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
  std::vector<const SplitLineViewModel*> considered;
  for (const SplitLineViewModel* line : split_lines_->Typed()) {
    if (!IsBlank(line->AccountName()) || !line->Amount().IsZero()) considered.push_back(line);
  }
  const QString transfer = QStringLiteral("Transfer");
  if (considered.size() <= 1) return transfer;
  const QString first = considered.front()->Currency();
  if (std::all_of(considered.begin(), considered.end(), [&](const SplitLineViewModel* line) {
        return CurrencyEquivalence::AreSame(line->Currency(), first);
      })) {
    return transfer;
  }
  if (considered.size() > 2) return kExchange;
  const auto is_currency = [this](const QString& commodity) {
    return context_ ? context_->IsCurrency(commodity) : CurrencyEquivalence::IsKnown(commodity);
  };
  const bool a = is_currency(considered[0]->Currency());
  const bool b = is_currency(considered[1]->Currency());
  if (a == b) return kExchange;
  const SplitLineViewModel* security = a ? considered[1] : considered[0];
  return security->Amount().Sign() < 0 ? QStringLiteral("Sell") : QStringLiteral("Buy");
}

bool RecordRowViewModel::HasOffsettingLines() const {
  bool negative = false;
  bool positive = false;
  for (const SplitLineViewModel* line : split_lines_->Typed()) {
    negative = negative || line->Amount().Sign() < 0;
    positive = positive || line->Amount().Sign() > 0;
  }
  return negative && positive;
}

QString RecordRowViewModel::RemainingText() const {
  if (BalanceNeedsOffset()) return QStringLiteral("One amount must be negative, the other positive");
  return QStringLiteral("Remaining: ") + (amount_remaining_.Sign() < 0 ? QStringLiteral("-") : QString()) +
         FormatN2(amount_remaining_.Abs());
}

bool RecordRowViewModel::BalanceNeedsOffset() const {
  return mode_ == SplitMode::Balance && !IsSingleCommodity() && !backing_ && !HasOffsettingLines();
}

QStringList RecordRowViewModel::AvailableEditorAccounts() const {
  if (mode_ == SplitMode::Balance) return AvailableAccountNames();
  return AvailableCategoryNames();
}

bool RecordRowViewModel::IsSingleCommodity() const {
  const std::vector<SplitLineViewModel*> lines = split_lines_->Typed();
  if (lines.empty()) return true;
  const QString first = lines.front()->Currency();
  return std::all_of(lines.begin(), lines.end(), [&](const SplitLineViewModel* line) {
    return CurrencyEquivalence::AreSame(line->Currency(), first);
  });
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
  if (!is_split_) {
    SetMode(mode);
    ClearSplitLines();
    split_lines_->Append(CreateSplitLine());
    split_lines_->Append(CreateSplitLine());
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
  if (split_lines_->rowCount() <= 2) return;
  if (!split_lines_->Remove(line)) return;
  line_sources_.remove(line);
  RecalculateAmountRemaining();
  NotifySplitLinesCanRemove();
}

void RecordRowViewModel::ClearSplitLines() {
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
  SetIsSplit(true);
  SetIsEditingSplit(false);
  SetCategoryName(mode_ == SplitMode::Balance ? kExchange : kSplit);
  MarkDirty();
  co_await WhileAlive(CommitChangesAsync());
}

void RecordRowViewModel::CancelSplit() {
  SetIsEditingSplit(false);
  // A transfer is edited as lines too; cancelling shows its stored lines again.
  if (backing_ && (IsSplitRecord(*backing_) || backing_->IsTransfer())) {
    FlagGuard loading(is_loading_);
    LoadSplitLinesFromRecord(*backing_);
    RecalculateAmountRemaining();
    return;
  }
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
  SetCategoryName(QString());
  MarkDirty();
  co_await WhileAlive(CommitChangesAsync());
}

void RecordRowViewModel::RecalculateAmountRemaining() {
  Decimal sum;
  for (const SplitLineViewModel* line : split_lines_->Typed()) sum += line->DeclaredContribution();
  Decimal remaining;
  if (mode_ != SplitMode::Balance) {
    remaining = amount_ - sum;
  } else if (IsSingleCommodity() || backing_) {
    remaining = sum;
  } else {
    remaining = HasOffsettingLines() ? Decimal::Zero : sum;
  }
  SetAmountRemaining(remaining.Round(2, MidpointRounding::AwayFromZero));
  OnPropertyChanged(QStringLiteral("RemainingText"));
  OnPropertyChanged(QStringLiteral("BalanceNeedsOffset"));
  OnPropertyChanged(QStringLiteral("BalanceKindLabel"));
  OnPropertyChanged(QStringLiteral("IsSingleCommodity"));
  OnPropertyChanged(QStringLiteral("EditorSummary"));
  OnPropertyChanged(QStringLiteral("EditorTooltip"));
}

bool RecordRowViewModel::IsSplitRecord(const Record& record) {
  int others = 0;
  int holdings = 0;
  bool any_asset = false;
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual()) continue;
    if (posting.IsAssetOrLiability()) {
      any_asset = true;
    } else {
      ++others;
    }
    if (posting.IsHolding()) ++holdings;
  }
  if (any_asset) return others > 1;
  return others - (holdings == 1 ? 1 : 0) > 1;
}

std::optional<Decimal> RecordRowViewModel::GetCostRate(const Posting& posting,
                                                       const QString& currency) {
  if (!posting.Cost() ||
      !CurrencyEquivalence::AreSame(posting.Cost()->Amount.Commodity.Symbol, currency)) {
    return std::nullopt;
  }
  if (!posting.Cost()->IsTotal) return posting.Cost()->Amount.Amount.Abs();
  if (!posting.Amount || posting.Amount->Amount.IsZero()) return std::nullopt;
  return posting.Cost()->Amount.Amount.Abs() / posting.Amount->Amount.Abs();
}

SplitLineViewModel* RecordRowViewModel::CreateSplitLine() {
  auto* line = new SplitLineViewModel(
      [this](SplitLineViewModel* removed) { RemoveSplitLine(removed); },
      [this] { return AvailableEditorAccounts(); },
      [this] { return split_lines_->rowCount() > 2; }, [this] { return AvailableCurrencies(); });
  line->SetCurrency(currency_);
  line->SetRowCurrency(currency_);
  QPointer<SplitLineViewModel> guarded(line);
  connect(line, &ViewModelBase::PropertyChanged, this, [this, guarded](const QString& name) {
    if (!guarded) return;
    if (name == QStringLiteral("Amount") || name == QStringLiteral("Currency")) {
      RecalculateAmountRemaining();
    } else if (name == QStringLiteral("AccountName")) {
      if (mode_ != SplitMode::Balance || guarded->SourcePosting() || !context_) return;
      const std::optional<QString> commodity = context_->GetAccountCommodity(guarded->AccountName());
      if (commodity && !commodity->isEmpty()) guarded->SetCurrency(*commodity);
    }
  });
  return line;
}

void RecordRowViewModel::LoadSplitLinesFromRecord(const Record& record) {
  ClearSplitLines();
  loaded_line_sources_.clear();
  const std::vector<Posting>& postings = *record.Postings;
  std::vector<SplitLineViewModel*> lines;
  for (std::size_t i = 0; i < postings.size(); ++i) {
    const Posting& posting = postings[i];
    if (posting.IsVirtual()) continue;
    if (mode_ != SplitMode::Balance && posting.IsAssetOrLiability()) continue;
    SplitLineViewModel* line = CreateSplitLine();
    line->SetSourcePosting(posting);
    line->SetAccountName(posting.Account.DisplayName());
    line->SetMemo(posting.Comment().value_or(QString()));
    if (posting.Amount) {
      QString line_currency = posting.Amount->Commodity.Symbol;
      if (line_currency.isEmpty()) line_currency = currency_;
      line->SetRowCurrency(currency_);
      line->SetCurrency(line_currency);
      Decimal rate = Decimal::One;
      if (!CurrencyEquivalence::AreSame(line_currency, currency_)) {
        if (std::optional<Decimal> inline_rate = record.GetInlinePrice(line_currency, currency_)) {
          rate = *inline_rate;
        } else if (std::optional<Decimal> cost_rate = GetCostRate(posting, currency_)) {
          rate = *cost_rate;
        }
      }
      line->SetConversionRate(rate);
      const bool category = IsCategoryType(posting.Account.InferType());
      line->SetAmount(category ? -posting.Amount->Amount : posting.Amount->Amount);
    }
    line_sources_.insert(line, static_cast<int>(i));
    loaded_line_sources_.insert(static_cast<int>(i));
    lines.push_back(line);
  }
  split_lines_->Reset(std::move(lines));
  NotifySplitLinesCanRemove();
}

// ---- rebuilding and committing ----

AccountPath RecordRowViewModel::ResolveAssetAccountPath(const QString& display_name) const {
  if (backing_) {
    for (const Posting& posting : *backing_->Postings) {
      if (posting.IsAssetOrLiability() &&
          posting.Account.DisplayName().compare(display_name, Qt::CaseInsensitive) == 0) {
        return posting.Account;
      }
    }
  }
  if (context_) {
    if (std::optional<AccountPath> path = context_->ResolveAccountPathByDisplayName(display_name)) {
      return *path;
    }
  }
  return AccountPath(QStringLiteral("Assets:") + display_name, false);
}

std::vector<Posting> RecordRowViewModel::PreservePostingMetadata(
    std::vector<Posting> postings) const {
  if (!backing_) return postings;
  for (Posting& posting : postings) {
    const QString name = posting.Account.ToString();
    for (const Posting& old : *backing_->Postings) {
      if (old.Account.ToString().compare(name, Qt::CaseInsensitive) != 0) continue;
      if (!posting.Price() && !posting.Cost() && posting.Account == old.Account &&
          SameMoney(posting.Amount, old.Amount)) {
        // The same posting as before: kept as it was, with its comment, price, cost and
        // amount text.
        posting = old;
        break;
      }
      if (old.ImportTag()) posting.SetImportTag(old.ImportTag());
      if (!posting.Comment()) posting.SetComment(old.Comment());
      if (posting.CommentLines().isEmpty()) posting.SetCommentLines(old.CommentLines());
      break;
    }
  }
  return postings;
}

Posting RecordRowViewModel::BuildSplitPosting(const SplitLineViewModel& line,
                                              const QString& root) const {
  return line.ToPosting(mode_, root,
                        [this](const QString& name) { return ResolveAssetAccountPath(name); });
}

std::vector<Posting> RecordRowViewModel::FreezeExchangeRate(std::vector<Posting> postings) {
  if (postings.size() != 2) return postings;
  const Posting& first = postings[0];
  const Posting& second = postings[1];
  if (!first.Amount || !second.Amount || first.Price() || second.Price()) return postings;
  if (CurrencyEquivalence::AreSame(first.Amount->Commodity.Symbol,
                                   second.Amount->Commodity.Symbol)) {
    return postings;
  }
  const std::size_t receiving = first.Amount->Amount.Sign() < 0 ? 0 : 1;
  const Posting& other = postings[1 - receiving];
  const Money price(other.Amount->Amount.Abs(), other.Amount->Commodity);
  postings[receiving].SetPrice(PostingPrice{.Amount = price, .IsTotal = true});
  return postings;
}

TransferPayeeResult RecordRowViewModel::ResolveTransferPayee(
    const std::vector<Posting>& postings) const {
  std::vector<const Posting*> holdings;
  for (const Posting& posting : postings) {
    if (posting.Amount && posting.Account.InferType().IsTransferable()) holdings.push_back(&posting);
  }
  if (holdings.size() != 2 || holdings[0]->Account == holdings[1]->Account) return KeepPayee{};
  std::size_t own = 0;
  for (std::size_t i = 0; i < holdings.size(); ++i) {
    if (holdings[i]->Account.DisplayName() == account_name_) {
      own = i;
      break;
    }
  }
  const Posting* mine = holdings[own];
  const Posting* other = holdings[1 - own];
  return ResolvedTransferPayee{TransferPayeeResolver::Resolve(
      mine->Account.InferType(), other->Account.InferType(), other->Account.DisplayName(),
      mine->Amount->Amount)};
}

QString RecordRowViewModel::SplitRoot() const {
  if (backing_) {
    for (const Posting& posting : *backing_->Postings) {
      if (!posting.IsVirtual() && !posting.IsAssetOrLiability() &&
          posting.Account.InferType() == AccountType::Income()) {
        return QStringLiteral("Income");
      }
    }
  }
  return QStringLiteral("Expenses");
}

Record RecordRowViewModel::ToRecord() const {
  if (!backing_) return BuildRecord();
  const bool was_split = loaded_.IsSplit;
  const bool is_split = is_split_ && split_lines_->rowCount() >= 2;
  if (was_split && is_split) return PatchSplitRecord();
  if (!was_split && !is_split) return PatchPlainRecord();
  return RestructureRecord();
}

Record RecordRowViewModel::BuildRecord() const {
  const AccountPath own =
      IsBlank(account_name_) ? AccountPath(kDefaultOwnAccount) : ResolveAssetAccountPath(account_name_);
  const Commodity commodity(currency_);
  std::vector<Posting> postings;
  QString payee = payee_;

  if (is_split_ && split_lines_->rowCount() >= 2) {
    const QString root = SplitRoot();
    const bool backing_has_assets =
        !backing_ || std::any_of(backing_->Postings->begin(), backing_->Postings->end(),
                                 [](const Posting& p) { return p.IsAssetOrLiability(); });
    if (mode_ != SplitMode::Balance && backing_has_assets) {
      postings.push_back(Posting{.Account = own, .Amount = Money(amount_, commodity)});
    }
    for (const SplitLineViewModel* line : split_lines_->Typed()) {
      if (line->Amount().IsZero() && IsBlank(line->AccountName())) continue;
      postings.push_back(BuildSplitPosting(*line, root));
    }
    if (mode_ == SplitMode::Balance) {
      postings = FreezeExchangeRate(std::move(postings));
      const TransferPayeeResult resolved = ResolveTransferPayee(postings);
      if (const auto* transfer = std::get_if<ResolvedTransferPayee>(&resolved)) {
        payee = transfer->Payee;
      }
    }
  } else if (const std::optional<QString> named = TransferAccountForRebuild()) {
    const AccountPath counter = ResolveAssetAccountPath(*named);
    postings.push_back(Posting{.Account = own, .Amount = Money(amount_, commodity)});
    postings.push_back(Posting{.Account = counter, .Amount = Money(-amount_, commodity)});
    payee = TransferPayeeResolver::Resolve(own.InferType(), counter.InferType(), *named, amount_);
  } else if (own.InferType() == AccountType::Tracking()) {
    AccountPath counter(kDefaultEquity);
    if (backing_) {
      if (std::optional<AccountPath> equity =
              backing_->FirstRealAccountOfType({AccountType::Equity()})) {
        counter = *equity;
      }
    }
    postings.push_back(Posting{.Account = own, .Amount = Money(amount_, commodity)});
    postings.push_back(Posting{.Account = counter, .Amount = Money(-amount_, commodity)});
  } else {
    bool income = amount_.Sign() > 0;
    if (backing_) {
      income = std::any_of(backing_->Postings->begin(), backing_->Postings->end(),
                           [](const Posting& p) {
                             return p.Account.InferType() == AccountType::Income();
                           });
    }
    const AccountPath category = CategoryPath::For(category_name_, income, false);
    postings.push_back(Posting{.Account = own, .Amount = Money(amount_, commodity)});
    postings.push_back(Posting{.Account = category, .Amount = Money(-amount_, commodity)});
  }

  postings = PreservePostingMetadata(std::move(postings));
  // Amounts written anew take the journal's style for their commodity.
  for (Posting& posting : postings) {
    if (!posting.Amount || posting.IsInferred || posting.KeepsWrittenAmount() || !context_) {
      continue;
    }
    std::vector<const Posting*> sources;
    const std::optional<Posting> example =
        context_->AmountStyleExample(posting.Amount->Commodity.Symbol);
    if (example) sources.push_back(&*example);
    if (!sources.empty() && !posting.Price() && !posting.Cost()) {
      SetAmountInJournalStyle(posting, *posting.Amount, sources);
    }
  }
  Record record = backing_ ? *backing_ : Record{};
  record.Id = id_;
  record.Date = date_;
  record.Status = status_;
  record.Payee = payee;
  record.SetMemo(memo_.isEmpty() ? std::nullopt : std::optional<QString>(memo_));
  return record.WithPostings(std::move(postings));
}

Record RecordRowViewModel::WithHeader(Record record, const QString& payee) const {
  const Record& backing = *backing_;
  record.Id = id_;
  record.Date = date_;
  record.Status = status_;
  record.Payee = payee;
  if (memo_ != backing.Memo().value_or(QString())) {
    record.SetMemo(memo_.isEmpty() ? std::nullopt : std::optional<QString>(memo_));
  } else {
    record.SetMemo(backing.Memo());
  }
  return record;
}

QString RecordRowViewModel::HeaderPayee() const {
  // The row may show a payee it made up (a transfer's "Transfer To: Savings"); the stored one is
  // written back unless the user typed another.
  return payee_ != loaded_.Payee ? payee_ : backing_->Payee;
}

std::vector<Posting> RecordRowViewModel::PatchAmount(std::vector<Posting> postings) const {
  const int primary = loaded_.Primary;
  std::vector<std::size_t> real;
  for (std::size_t i = 0; i < postings.size(); ++i) {
    if (!postings[i].IsVirtual()) real.push_back(i);
  }
  if (primary < 0 || real.size() != 2) throw RecordEditRefusedException(kMorePostings);
  const std::size_t own_index = static_cast<std::size_t>(primary);
  const std::size_t counter_index = real[0] == own_index ? real[1] : real[0];
  Posting& own = postings[own_index];
  Posting& counter = postings[counter_index];
  if (own.Price() || own.Cost() || counter.Cost())
    throw RecordEditRefusedException(kPricedPostings);
  if ((own.BalanceAssertion() && !own.BalanceAssertion()->isEmpty()) ||
      (counter.BalanceAssertion() && !counter.BalanceAssertion()->isEmpty())) {
    throw RecordEditRefusedException(kBalanceAssertion);
  }

  // The journal's own spelling of the row's currency is kept when the currency did not change.
  QString own_commodity = currency_;
  if (own.Amount && CurrencyEquivalence::AreSame(own.Amount->Commodity.Symbol, currency_) &&
      !own.Amount->Commodity.Symbol.isEmpty()) {
    own_commodity = own.Amount->Commodity.Symbol;
  }
  const bool counter_same_currency =
      counter.Amount && CurrencyEquivalence::AreSame(counter.Amount->Commodity.Symbol, currency_);

  // The journal's style of each amount: the posting's own text, else the other posting's.
  const Posting own_before = own;
  const Posting counter_before = counter;
  if (!counter.Price() && counter_same_currency) {
    const QString counter_commodity = counter.Amount->Commodity.Symbol;
    SetAmountInJournalStyle(counter, Money(-amount_, Commodity(counter_commodity)),
                            {&counter_before, &own_before});
  } else if (counter.Price() && counter.Price()->IsTotal &&
             CurrencyEquivalence::AreSame(counter.Price()->Amount.Commodity.Symbol, currency_) &&
             amount_.Sign() == loaded_.Amount.Sign() && !amount_.IsZero()) {
    // A conversion at a total price: the quantity bought stays, its price follows the amount.
    counter.SetPrice(PostingPrice{.Amount = Money(amount_.Abs(), counter.Price()->Amount.Commodity),
                                  .IsTotal = true});
  } else {
    throw RecordEditRefusedException(kPricedPostings);
  }
  // An elided amount stays elided; the journal works it out again.
  const Money own_amount(amount_, Commodity(own_commodity));
  if (!SameMoney(own.Amount, own_amount)) {
    SetAmountInJournalStyle(own, own_amount, {&own_before, &counter_before});
  }
  return postings;
}

Record RecordRowViewModel::PatchPlainRecord() const {
  const Record& backing = *backing_;
  const bool payee_changed = payee_ != loaded_.Payee;
  const bool account_changed = account_name_ != loaded_.AccountName;
  const bool category_changed = category_name_ != loaded_.CategoryName;
  const bool amount_changed =
      amount_ != loaded_.Amount || !CurrencyEquivalence::AreSame(currency_, loaded_.Currency);

  std::optional<QString> named;
  if (payee_changed) named = NamedTransferAccount();

  if (!named && !account_changed && !category_changed && !amount_changed) {
    return WithHeader(backing, HeaderPayee());
  }

  std::vector<Posting> postings = *backing.Postings;
  if (account_changed) {
    if (loaded_.Primary < 0) throw RecordEditRefusedException(kRestructure);
    postings[static_cast<std::size_t>(loaded_.Primary)].Account =
        IsBlank(account_name_) ? AccountPath(kDefaultOwnAccount)
                               : ResolveAssetAccountPath(account_name_);
  }
  if (amount_changed) postings = PatchAmount(std::move(postings));

  QString payee = HeaderPayee();
  if (named) {
    // The payee names one of the user's accounts: the counter posting moves to it.
    std::vector<std::size_t> real;
    for (std::size_t i = 0; i < postings.size(); ++i) {
      if (!postings[i].IsVirtual()) real.push_back(i);
    }
    if (loaded_.Primary < 0 || real.size() != 2) throw RecordEditRefusedException(kRestructure);
    const std::size_t own_index = static_cast<std::size_t>(loaded_.Primary);
    const std::size_t counter_index = real[0] == own_index ? real[1] : real[0];
    Posting& own = postings[own_index];
    Posting& counter = postings[counter_index];
    const AccountPath counter_path = ResolveAssetAccountPath(*named);
    const Commodity commodity =
        own.Amount ? own.Amount->Commodity : Commodity(currency_);
    counter.Account = counter_path;
    counter.Amount = Money(-amount_, commodity);
    counter.SetPrice(std::nullopt);
    counter.SetCost(std::nullopt);
    payee = TransferPayeeResolver::Resolve(own.Account.InferType(), counter_path.InferType(),
                                           *named, amount_);
  } else if (category_changed) {
    if (loaded_.Category < 0) {
      if (IsBlank(category_name_)) return WithHeader(backing.WithPostings(postings), payee);
      throw RecordEditRefusedException(kNoCategoryPosting);
    }
    const bool income = std::any_of(backing.Postings->begin(), backing.Postings->end(),
                                     [](const Posting& p) {
                                       return p.Account.InferType() == AccountType::Income();
                                     });
    postings[static_cast<std::size_t>(loaded_.Category)].Account =
        CategoryPath::For(category_name_, income, false);
  }
  return WithHeader(backing.WithPostings(std::move(postings)), payee);
}

Record RecordRowViewModel::PatchSplitRecord() const {
  const Record& backing = *backing_;
  if (mode_ == SplitMode::Balance && !is_editing_split_ && amount_ != loaded_.Amount) {
    // The row's amount was changed outside the split editor: it is saved only when the lines
    // carry it.
    const auto& lines = split_lines_->Typed();
    const bool carried =
        std::any_of(lines.begin(), lines.end(), [this](const SplitLineViewModel* line) {
          return line->AccountName() == account_name_ && line->Amount() == amount_;
        });
    if (!carried) throw RecordEditRefusedException(kTransferAmount);
  }
  const std::vector<Posting>& old = *backing.Postings;
  const QString root = SplitRoot();
  bool changed = false;
  std::vector<Posting> postings;

  QHash<int, const SplitLineViewModel*> line_for_source;
  std::vector<const SplitLineViewModel*> added;
  for (const SplitLineViewModel* line : split_lines_->Typed()) {
    const auto source = line_sources_.constFind(line);
    if (source != line_sources_.cend()) {
      line_for_source.insert(*source, line);
    } else if (!(line->Amount().IsZero() && IsBlank(line->AccountName()))) {
      added.push_back(line);
    }
  }

  const bool own_separate = mode_ != SplitMode::Balance;
  for (std::size_t i = 0; i < old.size(); ++i) {
    const int index = static_cast<int>(i);
    if (own_separate && index == loaded_.Primary) {
      Posting own = old[i];
      if (account_name_ != loaded_.AccountName) {
        own.Account = IsBlank(account_name_) ? AccountPath(kDefaultOwnAccount)
                                             : ResolveAssetAccountPath(account_name_);
        changed = true;
      }
      if (amount_ != loaded_.Amount || !CurrencyEquivalence::AreSame(currency_, loaded_.Currency)) {
        if (own.Price() || own.Cost()) throw RecordEditRefusedException(kPricedPostings);
        if (own.BalanceAssertion() && !own.BalanceAssertion()->isEmpty()) {
          throw RecordEditRefusedException(kBalanceAssertion);
        }
        own.Amount = Money(amount_, Commodity(currency_));
        own.IsInferred = false;
        changed = true;
      }
      postings.push_back(std::move(own));
      continue;
    }
    const auto line = line_for_source.constFind(index);
    if (line == line_for_source.cend()) {
      if (loaded_line_sources_.contains(index)) {
        changed = true;  // the user removed this line
        continue;
      }
      postings.push_back(old[i]);  // a posting the editor does not show
      continue;
    }
    const SplitLineViewModel& edited = **line;
    const bool category = IsCategoryType(old[i].Account.InferType());
    const Decimal shown =
        old[i].Amount ? (category ? -old[i].Amount->Amount : old[i].Amount->Amount) : Decimal::Zero;
    const QString shown_currency =
        old[i].Amount && !old[i].Amount->Commodity.Symbol.isEmpty()
            ? old[i].Amount->Commodity.Symbol
            : loaded_.Currency;
    if (edited.AccountName() == old[i].Account.DisplayName() && edited.Amount() == shown &&
        CurrencyEquivalence::AreSame(edited.Currency(), shown_currency) &&
        edited.Memo() == old[i].Comment().value_or(QString())) {
      postings.push_back(old[i]);
      continue;
    }
    Posting rebuilt = BuildSplitPosting(edited, root);
    if (!SameMoney(rebuilt.Amount, old[i].Amount)) {
      rebuilt.IsInferred = false;
      if (rebuilt.Amount && !rebuilt.Price() && !rebuilt.Cost()) {
        std::vector<const Posting*> sources{&old[i]};
        for (const Posting& other : old) sources.push_back(&other);
        SetAmountInJournalStyle(rebuilt, *rebuilt.Amount, sources);
      }
    }
    if (rebuilt.IsInferred && rebuilt.Account != old[i].Account) rebuilt.IsInferred = false;
    postings.push_back(std::move(rebuilt));
    changed = true;
  }
  for (const SplitLineViewModel* line : added) {
    postings.push_back(BuildSplitPosting(*line, root));
    changed = true;
  }

  QString payee = HeaderPayee();
  if (!changed) return WithHeader(backing, payee);
  if (mode_ == SplitMode::Balance) {
    postings = FreezeExchangeRate(std::move(postings));
    // A payee the program wrote for the transfer ("Transfer To: Savings") follows the
    // accounts and the direction; one the user wrote stays.
    if (payee_ == loaded_.Payee && RecordContext::IsTransferPayee(backing.Payee)) {
      const TransferPayeeResult resolved = ResolveTransferPayee(postings);
      if (const auto* transfer = std::get_if<ResolvedTransferPayee>(&resolved)) {
        payee = transfer->Payee;
      }
    }
  }
  return WithHeader(backing.WithPostings(std::move(postings)), payee);
}

Record RecordRowViewModel::RestructureRecord() const {
  const Record& backing = *backing_;
  if (!loaded_.IsSplit) {
    // A plain record becoming a split: its category posting gives way to the lines, and
    // nothing else may be lost.
    int real = 0;
    for (const Posting& posting : *backing.Postings) {
      if (!posting.IsVirtual()) ++real;
    }
    if (real > 2) throw RecordEditRefusedException(kRestructure);
  }
  Record record = BuildRecord();
  return WithHeader(record, record.Payee);
}

QCoro::Task<> RecordRowViewModel::CommitChangesAsync() {
  if (!is_dirty_ || !context_) co_return;
  if (IsBlank(payee_) && backing_ && !IsBlank(backing_->Payee)) {
    // A record never loses its payee by being cleared; the row's other changes are still saved.
    FlagGuard loading(is_loading_);
    SetPayee(loaded_.Payee);
  }
  if (!context_->SaveCallback) {
    MarkClean();
    co_return;
  }
  // The register marks the row clean once its values are written; a failed save leaves it dirty.
  auto save = context_->SaveCallback;
  co_await WhileAlive(save(this));
}

void RecordRowViewModel::commitChanges() { StartAsync(CommitChangesAsync()); }

QCoro::Task<> RecordRowViewModel::FilterToThisTransfer() {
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
