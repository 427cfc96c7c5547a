/*
 * Leads the user from a computed YNAB difference to a written journal in three steps: mapping
 * accounts, reviewing YNAB's changes and reviewing the rows account by account. The wizard's
 * constructor builds the first two steps once, while the third is built anew whenever the user
 * moves on to it. Steps don't know each other: they emit signals, and the wizard answers by
 * switching the current step or cancelling. The choices made in the first two steps are gathered
 * when the third is built, and applying it writes the journal and then announces the change on the
 * bus. The static functions at the end turn the difference into review rows and a text summary.
 */
#include "Ui/ViewModels/Import/YnabImportWizardViewModel.h"

#include <qcoro/qcorosignal.h>

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <utility>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Application/Contracts/IRulesRepo.h"
#include "Application/Contracts/IYnabDiffService.h"
#include "Application/Contracts/Roles/YnabRecordPairs.h"
#include "Application/Services/ImportRecordBuilder.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/IBus.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/ImportReviewCalculator.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel {

namespace {

// The lists of a difference are shared pointers that may be null; null counts as zero.
int CountOf(const YnabRecordList& list) { return list ? static_cast<int>(list->size()) : 0; }
int CountOf(const YnabTextList& list) { return list ? static_cast<int>(list->size()) : 0; }

// For a null list this returns one static empty vector, so callers can loop without a null check.
// Otherwise the reference points into the shared list, so whoever holds the list must outlive its
// use.
template <class T>
const std::vector<T>& ItemsOf(const std::shared_ptr<const std::vector<T>>& list) {
  static const std::vector<T> none;
  return list ? *list : none;
}

QString StatusName(ClearedStatus status) {
  switch (status) {
    case ClearedStatus::Pending:
      return QStringLiteral("Pending");
    case ClearedStatus::Cleared:
      return QStringLiteral("Cleared");
    // A status other than the two above is shown as uncleared.
    default:
      return QStringLiteral("Uncleared");
  }
}

// Writes a heading with date, status and quoted payee, then the memo and the postings two spaces
// deeper than the heading. With an indent of two spaces, the postings start at the fifth column.
void AppendRecord(QString& text, const Record& record, const QString& indent,
                  const ICurrencyFormatter* formatter) {
  text += indent + record.Date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
          StatusName(record.Status) + QStringLiteral(" \"") + record.Payee + QStringLiteral("\"\n");
  const QString memo = record.Memo().value_or(QString());
  // A memo that only repeats the payee is left out.
  if (!memo.isEmpty() && memo != record.Payee)
    text += indent + QStringLiteral("  ; ") + memo + u'\n';
  // Without a formatter the currency symbol goes before the number.
  const SymbolPosition position = formatter ? formatter->Config().Position : SymbolPosition::Before;
  for (const Posting& posting : *record.Postings) {
    text += indent + QStringLiteral("  ") + posting.Account.ToString();
    // A posting without an amount is written as its account alone.
    if (posting.Amount) text += QStringLiteral("  ") + posting.Amount->ToHledger(position);
    text += u'\n';
  }
}

}  // namespace

// ---- one budget conflict ----

YnabBudgetConflictViewModel::YnabBudgetConflictViewModel(YnabBudgetConflict conflict,
                                                         QObject* parent)
    : ViewModelBase(parent), conflict_(std::move(conflict)) {
  // The month is written in the user's locale and worked out once, as are the category and its
  // name.
  month_ = QLocale().toString(conflict_->ExistingAllocation.Date, QStringLiteral("MMM yyyy"));
  // Remains when no posting below qualifies.
  category_name_ = QStringLiteral("Unknown");
  for (const Posting& posting : *conflict_->ExistingAllocation.Postings) {
    // The category comes from the first posting that is both virtual and on a budget account;
    // later ones are ignored.
    if (posting.IsVirtual() && posting.Account.InferType() == AccountType::Budget()) {
      category_name_ = posting.Account.DisplayName();
      break;
    }
  }
}

YnabBudgetConflictViewModel::~YnabBudgetConflictViewModel() = default;

// The reference points into this row and is valid only as long as the row lives.
const YnabBudgetConflict& YnabBudgetConflictViewModel::Conflict() const { return *conflict_; }

const Money& YnabBudgetConflictViewModel::CurrentAmount() const {
  return conflict_->ExistingAmount;
}
const Money& YnabBudgetConflictViewModel::YnabAmount() const { return conflict_->YnabAmount; }
QString YnabBudgetConflictViewModel::CurrentAmountText() const {
  return conflict_->ExistingAmount.ToString();
}
QString YnabBudgetConflictViewModel::YnabAmountText() const {
  return conflict_->YnabAmount.ToString();
}

// Records the choice only; AcceptedConflicts reads it when the changes are collected.
void YnabBudgetConflictViewModel::SetUseYnab(bool use_ynab) {
  SetProperty(use_ynab_, use_ynab, QStringLiteral("UseYnab"));
}

// ---- the YNAB review ----

YnabImportReviewViewModel::YnabImportReviewViewModel(YnabDiffResult diff,
                                                     const IYnabDiffService& diff_service,
                                                     std::shared_ptr<IBus> bus, QObject* parent)
    : ViewModelBase(parent),
      diff_(std::move(diff)),
      bus_(std::move(bus)),
      new_transaction_count_(CountOf(diff_.NewTransactions)),
      new_budget_allocation_count_(CountOf(diff_.NewBudgetAllocations)),
      skipped_count_(diff_.SkippedDuplicates()),
      new_account_count_(CountOf(diff_.NewAccounts)),
      new_category_count_(CountOf(diff_.NewCategories)) {
  // The counts above read diff_ because the parameter has already been moved from. Members are
  // initialised in the order of their declaration, so diff_ has to be declared before the counts.
  std::vector<ConflictHunkViewModel*> cards;
  const std::vector<YnabModification>& modifications = ItemsOf(diff_.Modifications);
  // Cards keep the order of the modifications, because ShowFullReviewAsync later matches card and
  // modification by position.
  for (std::size_t i = 0; i < modifications.size(); ++i) {
    const YnabModification& modification = modifications[i];
    std::vector<FieldDiff> fields;
    // A missing list of changed fields gives a card with no fields.
    if (modification.ChangedFields) fields = *modification.ChangedFields;
    cards.push_back(
        new ConflictHunkViewModel(diff_service.BuildConflictHunk(modification, static_cast<int>(i)),
                                  std::move(fields), QString::fromLatin1(kModifiedLabel)));
  }
  modifications_.Reset(std::move(cards));
  std::vector<YnabBudgetConflictViewModel*> conflicts;
  for (const YnabBudgetConflict& conflict : ItemsOf(diff_.BudgetConflicts)) {
    conflicts.push_back(new YnabBudgetConflictViewModel(conflict));
  }
  budget_conflicts_.Reset(std::move(conflicts));
}

bool YnabImportReviewViewModel::HasChanges() const {
  return HasNewRecords() || HasModifications() || HasBudgetConflicts();
}

// Collects the conflicts whose row is set to YNAB's amount. Being a set, it holds equal conflicts
// once.
QSet<YnabBudgetConflict> YnabImportReviewViewModel::AcceptedConflicts() const {
  QSet<YnabBudgetConflict> accepted;
  for (const YnabBudgetConflictViewModel* row : budget_conflicts_.Typed()) {
    if (row->UseYnab()) accepted.insert(row->Conflict());
  }
  return accepted;
}

void YnabImportReviewViewModel::SetErrorMessage(std::optional<QString> message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

void YnabImportReviewViewModel::SetIsCancelArmed(bool armed) {
  SetProperty(is_cancel_armed_, armed, QStringLiteral("IsCancelArmed"));
}

// The step only reports the wish to move on; the wizard decides what is shown next.
void YnabImportReviewViewModel::Next() { emit NextRequested(this); }

void YnabImportReviewViewModel::Back() { emit BackRequested(this); }

// The first call arms and the second confirms, so a single click can't drop the import.
void YnabImportReviewViewModel::Cancel() {
  if (!is_cancel_armed_) {
    SetIsCancelArmed(true);
    return;
  }
  emit CancelConfirmed(this);
}

Command* YnabImportReviewViewModel::NextCommand() {
  return EnsureCommand(next_command_, [this] { Next(); });
}

Command* YnabImportReviewViewModel::BackCommand() {
  return EnsureCommand(back_command_, [this] { Back(); });
}

Command* YnabImportReviewViewModel::CancelCommand() {
  return EnsureCommand(cancel_command_, [this] { Cancel(); });
}

// ---- the wizard ----

YnabImportWizardViewModel::YnabImportWizardViewModel(YnabDiffResult diff,
                                                     std::shared_ptr<IYnabDiffService> diff_service,
                                                     ImportReviewServices services,
                                                     YnabImportSource source,
                                                     QStringList journal_account_names,
                                                     QObject* parent)
    : ViewModelBase(parent),
      diff_(std::move(diff)),
      diff_service_(std::move(diff_service)),
      services_(std::move(services)) {
  // Reads the member, as the parameter was moved into it.
  std::vector<DiscoveredAccount> discovered = DiscoverAccounts(diff_);

  AccountMappingStepViewModel::Operations operations;
  // The source decides which kind of AccountMap the mapping step works with. A new source needs a
  // case here, or the operations stay default-constructed, and another in MapFactory.
  switch (source) {
    case YnabImportSource::CsvExport:
      operations =
          AccountMappingStepViewModel::ConfigOperations<AccountMap::YnabCsv>(services_.Config);
      break;
    case YnabImportSource::Ynab4Folder:
      operations =
          AccountMappingStepViewModel::ConfigOperations<AccountMap::Ynab4>(services_.Config);
      break;
    case YnabImportSource::WebApi:
      operations =
          AccountMappingStepViewModel::ConfigOperations<AccountMap::YnabApi>(services_.Config);
      break;
  }
  mapping_step_ = new AccountMappingStepViewModel(std::move(operations), this);
  // Moving on is a coroutine because the mapping may still be loading when Next is pressed.
  connect(mapping_step_, &AccountMappingStepViewModel::NextRequested, this,
          [this](QObject*) { StartAsync(ShowYnabReviewAsync()); });
  connect(mapping_step_, &AccountMappingStepViewModel::CancelConfirmed, this,
          [this](QObject*) { RunCancel(); });

  // The service is dereferenced here, so it must not be null.
  ynab_review_ = new YnabImportReviewViewModel(diff_, *diff_service_, services_.Bus, this);
  connect(ynab_review_, &YnabImportReviewViewModel::NextRequested, this,
          [this](QObject*) { StartAsync(ShowFullReviewAsync()); });
  // Going back shows the same mapping step object again, with the mappings already made.
  connect(ynab_review_, &YnabImportReviewViewModel::BackRequested, this,
          [this](QObject*) { SetCurrentStep(mapping_step_); });
  connect(ynab_review_, &YnabImportReviewViewModel::CancelConfirmed, this,
          [this](QObject*) { RunCancel(); });

  // Assigned directly, as nothing can be connected to the change signal while the constructor
  // runs.
  current_step_ = mapping_step_;
  // Has to come before the start: the coroutine runs at once up to its first real wait and may
  // already set the flag to true.
  mapping_ready_ = false;
  StartAsync(InitializeMappingAsync(std::move(discovered), std::move(journal_account_names)));
}

YnabImportWizardViewModel::~YnabImportWizardViewModel() = default;

AccountMappingStepViewModel::CreateMapFn YnabImportWizardViewModel::MapFactory(
    YnabImportSource source) {
  // The source is captured by value, so the returned function can be used after this call has
  // ended. Each branch fills the same three fields from the row; an unlisted source is treated
  // like a CSV export.
  return [source](const AccountMappingRowViewModel& row) -> AccountMap {
    switch (source) {
      case YnabImportSource::Ynab4Folder:
        return AccountMap(AccountMap::Ynab4{.SourceAccountKey = row.SourceKey(),
                                            .DisplayName = row.SourceAccount(),
                                            .QuintavelAccount = row.TargetAccount()});
      case YnabImportSource::WebApi:
        return AccountMap(AccountMap::YnabApi{.SourceAccountKey = row.SourceKey(),
                                              .DisplayName = row.SourceAccount(),
                                              .QuintavelAccount = row.TargetAccount()});
      case YnabImportSource::CsvExport:
      default:
        return AccountMap(AccountMap::YnabCsv{.SourceAccountKey = row.SourceKey(),
                                              .DisplayName = row.SourceAccount(),
                                              .QuintavelAccount = row.TargetAccount()});
    }
  };
}

QCoro::Task<> YnabImportWizardViewModel::InitializeMappingAsync(
    std::vector<DiscoveredAccount> accounts, QStringList names) {
  // Ready whatever the outcome: a failed initialisation reaches the error strip, and the step
  // stays usable for Cancel.
  struct Ready {
    // The destructor may run when the wizard is already gone, so the pointer is checked before
    // use.
    QPointer<YnabImportWizardViewModel> wizard;
    ~Ready() {
      if (!wizard) return;
      // The flag is set before the signal, so a waiter woken by the signal finds the step ready.
      wizard->mapping_ready_ = true;
      emit wizard->mappingStepReady();
    }
  };
  // Created before the wait, so its destructor runs after a normal end as well as after an
  // exception.
  Ready ready{this};
  QCoro::Task<> initialize =
      WhileAlive(mapping_step_->InitializeAsync(std::move(accounts), std::move(names)));
  co_await std::move(initialize);
}

namespace {

// The flag is checked first because the signal comes once: waiting for it after it was emitted
// would not end. A wizard that no longer exists returns at once.
QCoro::Task<> WaitUntilMappingReady(QPointer<YnabImportWizardViewModel> wizard) {
  if (!wizard || wizard->IsMappingStepReady()) co_return;
  co_await qCoro(wizard.data(), &YnabImportWizardViewModel::mappingStepReady);
}

}  // namespace

void YnabImportWizardViewModel::SetCurrentStep(ViewModelBase* step) {
  // Setting the step already shown emits nothing.
  if (current_step_ == step) return;
  current_step_ = step;
  emit currentStepChanged();
}

void YnabImportWizardViewModel::RunCancel() {
  // Without a cancel handler a confirmed cancel does nothing.
  if (cancel_) cancel_();
}

// Next pressed during the initialisation is not lost: the step changes as soon as the mapping is
// ready.
QCoro::Task<> YnabImportWizardViewModel::ShowYnabReviewAsync() {
  if (!mapping_ready_) {
    QCoro::Task<> ready = WhileAlive(WaitUntilMappingReady(this));
    co_await std::move(ready);
  }
  SetCurrentStep(ynab_review_);
}

QCoro::Task<> YnabImportWizardViewModel::ShowFullReviewAsync() {
  // Mappings and card choices are read before the journal is, so the review reflects the moment
  // Next was pressed, whatever is clicked during the wait.
  const QHash<QString, QString> mapping = mapping_step_->GetMappings();
  // One entry per card in modification order: a first card kept local and a second taking YNAB's
  // side give false, true.
  std::vector<bool> takes_ynab;
  for (const ConflictHunkViewModel* card : ynab_review_->Modifications().Typed()) {
    takes_ynab.push_back(!card->UseLocal());
  }
  IRecordRepo::SharedRecords journal;
  if (services_.Records) {
    QCoro::Task<Result<IRecordRepo::SharedRecords>> read =
        WhileAlive(services_.Records->GetAllAsync(LifetimeToken()));
    const Result<IRecordRepo::SharedRecords> records = co_await std::move(read);
    // An unreadable journal counts as an empty one.
    if (records.IsOk()) journal = records.Value();
  }
  const RecordList none;
  std::vector<AccountReviewData> data =
      BuildAccountReviewData(diff_, takes_ynab, mapping, journal ? *journal : none);

  auto* review = new ImportReviewViewModel(std::move(data), services_, this);
  review->AddRawDataTab(RawDataTab{.Name = QStringLiteral("Summary"),
                                   .Content = BuildSummary(diff_, services_.Formatter.get())});
  // A later Next deletes this review, so the apply callback holds a pointer that turns null by
  // itself.
  const QPointer<ImportReviewViewModel> guarded = review;
  // The accepted budget conflicts are read when this function is called, not when it is set.
  review->SetApplyBase([this]() {
    IYnabDiffService::BaseChanges base =
        diff_service_->BaseChangesOf(diff_, ynab_review_->AcceptedConflicts());
    ImportReviewViewModel::ApplyBase changes;
    changes.Additions = std::move(base.Additions);
    changes.Updates = std::move(base.Updates);
    // Without new declarations, or without an account repository, no step is put before the
    // records.
    if (!base.Declarations.empty() && services_.Accounts) {
      std::shared_ptr<IAccountRepo> accounts = services_.Accounts;
      // Repository and declarations are captured by value, so this step doesn't depend on the
      // wizard. It works within the write turn it is handed.
      changes.BeforeRecords =
          [accounts, declarations = std::move(base.Declarations)](const JournalWriteTurn& turn) {
            return accounts->EnsureAccountsDeclaredAsync(turn, declarations);
          };
    }
    return changes;
  });
  review->SetApplyCallback([this, guarded]() { return ApplyAsync(guarded); });
  // The YNAB review is kept by the wizard, so its choices are still there on return.
  review->SetBackCallback([this] { SetCurrentStep(ynab_review_); });
  connect(review, &ImportReviewViewModel::CloseRequested, this, [this](QObject*) { RunCancel(); });

  // The old review is remembered until the new one is the current step, so the page never points
  // at a deleted step. Its deletion waits for the event loop, which lets a handler still running
  // in it finish.
  ImportReviewViewModel* previous = full_review_;
  full_review_ = review;
  SetCurrentStep(review);
  StartAsync(review->LoadApplyRulesSettingAsync());
  // Each Next builds its own review; the one it replaces is no longer shown.
  if (previous) previous->deleteLater();
}

QCoro::Task<> YnabImportWizardViewModel::ApplyAsync(QPointer<ImportReviewViewModel> review) {
  if (!review) co_return;
  QCoro::Task<bool> write = WhileAlive(review->ApplyAsync());
  const bool written = co_await std::move(write);
  // The base and the records are one write: a failure changed nothing and the review shows why,
  // its choices kept for another try.
  if (!written || !services_.Bus) co_return;
  // The change is announced and awaited before the navigation command is sent, so the records page
  // is requested only after the event has been published.
  const JournalChangedEvent changed{QString::fromLatin1(kChangeMessage)};
  QCoro::Task<> publish = WhileAlive(services_.Bus->PublishCore(changed));
  co_await std::move(publish);
  const NavigateToRecordsAfterImport show_records;
  QCoro::Task<> send = WhileAlive(services_.Bus->SendAsync(show_records));
  co_await std::move(send);
}

// ---- data ----

std::optional<QString> YnabImportWizardViewModel::ApplyMapping(
    const std::optional<QString>& source, const QHash<QString, QString>& mapping) {
  // No account stays no account. An account without a mapping keeps its own name: with only
  // "Assets:Old" mapped to "Assets:Bank", "Assets:Cash" comes back unchanged.
  if (!source) return std::nullopt;
  const auto found = mapping.constFind(*source);
  return found != mapping.constEnd() ? *found : *source;
}

std::optional<QString> YnabImportWizardViewModel::AccountText(const Record& record) {
  const std::optional<AccountPath> primary = record.PrimaryAccount();
  // Callers leave out a record that has no primary account.
  if (!primary) return std::nullopt;
  return primary->ToString();
}

std::vector<DiscoveredAccount> YnabImportWizardViewModel::DiscoverAccounts(
    const YnabDiffResult& diff) {
  // Accounts are compared without regard to case and the first spelling met is kept: "Assets:Cash"
  // followed by "assets:cash" gives one entry, "Assets:Cash".
  QStringList texts;
  QSet<QString> seen;
  const auto take = [&](const Record& record) {
    const std::optional<QString> text = AccountText(record);
    if (!text) return;
    const QString folded = text->toCaseFolded();
    if (seen.contains(folded)) return;
    seen.insert(folded);
    texts.append(*text);
  };
  // The order of these loops decides which spelling comes first. Pairs and modifications are
  // represented by their journal side.
  for (const YnabMatchedPair& pair : ItemsOf(diff.MatchedPairs)) take(pair.ExistingRecord);
  for (const Record& record : ItemsOf(diff.NewTransactions)) take(record);
  for (const YnabModification& modification : ItemsOf(diff.Modifications)) {
    take(modification.ExistingRecord);
  }
  return DiscoveredAccount::FromPaths(texts);
}

std::vector<AccountReviewData> YnabImportWizardViewModel::BuildAccountReviewData(
    const YnabDiffResult& diff, const std::vector<bool>& takes_ynab,
    const QHash<QString, QString>& mapping, const RecordList& journal_records) {
  // Collects the rows of one target account until they can be sorted.
  struct Page {
    QString Account;
    std::vector<ReviewRow> Rows;
  };
  std::vector<Page> pages;
  // Holds positions rather than pointers, because the vector moves its pages as it grows.
  QHash<QString, std::size_t> index_of;
  const QString bank_id = QString::fromLatin1(kBankId);
  const auto add = [&](const QString& source_text, RecordMergeType type, const Record& bank_side,
                       std::optional<Record> journal, std::optional<QString> tooltip) {
    // Never null here, as the source is a plain string. Two source accounts mapped to the same
    // target end up on one page.
    const QString account = *ApplyMapping(source_text, mapping);
    auto found = index_of.constFind(account);
    if (found == index_of.constEnd()) {
      // The size before the append is the position of the new page: 0 for the first, 1 for the
      // second.
      found = index_of.insert(account, pages.size());
      pages.push_back(Page{account, {}});
    }
    ReviewRow row;
    row.Classification = type;
    // The bank side is built with the source account's name, while the row itself carries the
    // mapped account.
    row.BankRecord = std::make_shared<const BankRecord>(
        ImportRecordBuilder::ToBankRecord(bank_side, source_text, bank_id));
    row.OurRecord = std::move(journal);
    row.AccountPath = account;
    row.Tooltip = std::move(tooltip);
    pages[*found].Rows.push_back(std::move(row));
  };

  for (const YnabMatchedPair& pair : ItemsOf(diff.MatchedPairs)) {
    const std::optional<QString> text = AccountText(pair.ExistingRecord);
    if (!text) continue;
    const bool has_real =
        std::any_of(pair.ExistingRecord.Postings->begin(), pair.ExistingRecord.Postings->end(),
                    [](const Posting& posting) { return !posting.IsVirtual(); });
    // A pair with nothing but virtual postings gets no row on an account page.
    if (!has_real) continue;
    add(*text, RecordMergeType::Matched, pair.YnabRecord, pair.ExistingRecord, std::nullopt);
  }
  for (const Record& record : ItemsOf(diff.NewTransactions)) {
    const std::optional<QString> text = AccountText(record);
    if (!text) continue;
    add(*text, RecordMergeType::BankOnly, record, std::nullopt,
        QString::fromLatin1(kNewRecordTooltip));
    // A transfer also shows in the other account, as the record its first row writes.
    for (const Posting& posting : *record.Postings) {
      // The first posting on another account settles it. Checking to Savings gives a new row under
      // Checking and a matched one under Savings; if that posting is virtual or not transferable,
      // there is no second row.
      const QString other = posting.Account.ToString();
      if (other == *text) continue;
      if (!posting.Account.InferType().IsTransferable() || posting.IsVirtual()) break;
      // Tagged as imported already, so the apply leaves this record to the first row.
      const BankRecord seen = ImportRecordBuilder::ToBankRecord(record, other, bank_id);
      // The record is const, so the tag goes onto a copy of its postings.
      std::vector<Posting> postings(record.Postings->begin(), record.Postings->end());
      for (Posting& mine : postings) {
        // Only the first posting on the other account is tagged.
        if (mine.Account.ToString() == other) {
          mine.SetImportTag(ImportTagGenerator::Generate(seen));
          break;
        }
      }
      add(other, RecordMergeType::Matched, record, record.WithPostings(std::move(postings)),
          std::nullopt);
      break;
    }
  }
  const std::vector<YnabModification>& modifications = ItemsOf(diff.Modifications);
  for (std::size_t i = 0; i < modifications.size(); ++i) {
    const YnabModification& modification = modifications[i];
    const std::optional<QString> text = AccountText(modification.ExistingRecord);
    if (!text) continue;
    // A modification without an entry in takes_ynab counts as kept local.
    if (i < takes_ynab.size() && takes_ynab[i]) {
      add(*text, RecordMergeType::Conflict, modification.YnabRecord, modification.ExistingRecord,
          QString::fromLatin1(YnabImportReviewViewModel::kModifiedLabel));
    } else {
      // Keeping the journal's version puts the same record on both sides, so the row counts as
      // matched and nothing is left to decide.
      add(*text, RecordMergeType::Matched, modification.ExistingRecord, modification.ExistingRecord,
          std::nullopt);
    }
  }

  // Sorting makes the positions in index_of stale, so no row may be added from here on.
  std::stable_sort(pages.begin(), pages.end(), [](const Page& a, const Page& b) {
    return QString::localeAwareCompare(a.Account, b.Account) < 0;
  });
  auto shared_journal = std::make_shared<const RecordList>(journal_records);
  std::vector<AccountReviewData> data;
  for (Page& page : pages) {
    const bool all_matched = std::all_of(
        page.Rows.begin(), page.Rows.end(),
        [](const ReviewRow& row) { return row.Classification == RecordMergeType::Matched; });
    // A page is shown only if some row needs attention. The second side of a transfer therefore
    // appears only when its account has another row that isn't merely matched.
    if (all_matched) continue;
    const auto date_of = [](const ReviewRow& row) {
      return row.BankRecord ? row.BankRecord->Date : row.OurRecord->Date;
    };
    const auto payee_of = [](const ReviewRow& row) {
      if (row.BankRecord) return row.BankRecord->Payee;
      return row.OurRecord ? row.OurRecord->Payee : QString();
    };
    std::stable_sort(page.Rows.begin(), page.Rows.end(),
                     [&](const ReviewRow& a, const ReviewRow& b) {
                       const QDate da = date_of(a);
                       const QDate db = date_of(b);
                       // Earliest date first, then payee; rows equal in both keep the order in
                       // which they were added.
                       if (da != db) return da < db;
                       return QString::localeAwareCompare(payee_of(a), payee_of(b)) < 0;
                     });
    AccountReviewData account;
    account.AccountPath = page.Account;
    account.FuzzyMatchDays = 3;
    // Relies on the sort above: the front row has the page's earliest date. It must also be read
    // before the rows are moved away below. With rows on the 3rd and the 7th, the date passed is
    // the 3rd.
    account.StartingBalance = ImportReviewCalculator::ComputeStartingBalance(
        *shared_journal, page.Account, date_of(page.Rows.front()));
    account.PreReconciledRows =
        std::make_shared<const std::vector<ReviewRow>>(std::move(page.Rows));
    data.push_back(std::move(account));
  }
  return data;
}

// Starts with the counts, zeros included, and adds a detail section only for a list that has
// entries. Budget conflicts, matched records, new accounts and new categories appear as counts
// alone.
QString YnabImportWizardViewModel::BuildSummary(const YnabDiffResult& diff,
                                                const ICurrencyFormatter* formatter) {
  const auto count = [](int n) { return QString::number(n); };
  QString text = QStringLiteral("YNAB Import Summary\n");
  text +=
      QStringLiteral("  New records:           ") + count(CountOf(diff.NewTransactions)) + u'\n';
  text += QStringLiteral("  New budget allocations: ") + count(CountOf(diff.NewBudgetAllocations)) +
          u'\n';
  text += QStringLiteral("  Modifications:          ") +
          count(static_cast<int>(ItemsOf(diff.Modifications).size())) + u'\n';
  text += QStringLiteral("  Budget conflicts:       ") +
          count(static_cast<int>(ItemsOf(diff.BudgetConflicts).size())) + u'\n';
  text += QStringLiteral("  Matched:                ") + count(diff.SkippedDuplicates()) + u'\n';
  text += QStringLiteral("  New accounts:           ") + count(CountOf(diff.NewAccounts)) + u'\n';
  text += QStringLiteral("  New categories:         ") + count(CountOf(diff.NewCategories)) + u'\n';
  text += u'\n';
  if (CountOf(diff.NewTransactions) > 0) {
    text += QStringLiteral("--- New Records ---\n");
    // The count above zero also proves that the pointer isn't null, so it can be dereferenced.
    for (const Record& record : *diff.NewTransactions) {
      AppendRecord(text, record, QString(), formatter);
      text += u'\n';
    }
  }
  if (!ItemsOf(diff.Modifications).empty()) {
    text += QStringLiteral("--- Modifications ---\n");
    for (const YnabModification& modification : *diff.Modifications) {
      // Both versions of the record are written in full, one below the other, followed by the
      // names of the fields that differ.
      text += QStringLiteral("Existing:\n");
      AppendRecord(text, modification.ExistingRecord, QStringLiteral("  "), formatter);
      text += QStringLiteral("YNAB:\n");
      AppendRecord(text, modification.YnabRecord, QStringLiteral("  "), formatter);
      QStringList names;
      // A missing field list leaves nothing after the label below.
      for (const FieldDiff& field : ItemsOf(modification.ChangedFields)) {
        names.append(field.FieldName);
      }
      text += QStringLiteral("Changed fields: ") + names.join(QStringLiteral(", ")) +
              QStringLiteral("\n\n");
    }
  }
  if (CountOf(diff.NewBudgetAllocations) > 0) {
    text += QStringLiteral("--- New Budget Allocations ---\n");
    for (const Record& record : *diff.NewBudgetAllocations) {
      AppendRecord(text, record, QString(), formatter);
      text += u'\n';
    }
  }
  // Lines are separated, not ended, by line feeds.
  while (text.endsWith(u'\n')) text.chop(1);
  return text;
}

}  // namespace quintavel
