/*
 * Takes an hledger journal from file choice to a written import, and separately merges the rules
 * of an hledger rules file into the saved ones. The parsed journal's asset and liability accounts
 * go to a mapping step; the mapping confirmed there groups the rows by target account, and the
 * review opens over those groups. The mapping step outlives the opening of the review so that Back
 * can show it again, and goes only on cancel, reset, a new import or a successful apply. The two
 * imports keep separate error messages, so a failure in one does not overwrite the other's.
 */
#include "Ui/ViewModels/Import/HledgerImportViewModel.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <functional>
#include <utility>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IHledgerImportService.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Application/Contracts/IRulesRepo.h"
#include "Application/Services/HledgerRulesImporter.h"
#include "Application/Services/ImportRecordBuilder.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/IBus.h"
#include "Common/OffThread.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/JournalFileTypes.h"

namespace quintavel {

namespace {

// Both the account list of the mapping step and the rows of the review pass through this test, so
// the two agree on which accounts the journal has. Virtual postings and postings of any other
// inferred type give no row of their own.
bool IsImportable(const Posting& posting) {
  if (posting.Account.IsVirtual()) return false;
  const AccountType type = posting.Account.InferType();
  return type == AccountType::Asset() || type == AccountType::Liability();
}

// The rank by which suggested targets are grouped: assets first, then liabilities, then tracking
// accounts, then the rest.
int TypeOrder(const AccountType& type) {
  if (type == AccountType::Asset()) return 0;
  if (type == AccountType::Liability()) return 1;
  if (type == AccountType::Tracking()) return 2;
  return 3;
}

}  // namespace

// The dialogs, Accounts, Records and Formatter services are tested for null before use. The
// hledger service, and for a rules import Files and Rules, are used directly and must be set.
HledgerImportViewModel::HledgerImportViewModel(std::shared_ptr<IHledgerImportService> hledger,
                                               std::shared_ptr<IDialogService> dialogs,
                                               ImportReviewServices services, QObject* parent)
    : ViewModelBase(parent),
      hledger_(std::move(hledger)),
      dialogs_(std::move(dialogs)),
      services_(std::move(services)) {}

HledgerImportViewModel::~HledgerImportViewModel() = default;

Command* HledgerImportViewModel::ResetCommand() {
  return EnsureCommand(reset_command_, [this] { Reset(); });
}

AsyncCommand* HledgerImportViewModel::SelectFileCommand() {
  return EnsureAsyncCommand(select_file_command_, [this] { return SelectFileAsync(); });
}

AsyncCommand* HledgerImportViewModel::SelectRulesFileCommand() {
  return EnsureAsyncCommand(select_rules_file_command_, [this] { return SelectRulesFileAsync(); });
}

// Brings both imports back to their starting state. The open flags are lowered first, so neither
// the review nor the mapping step is still marked open when it is dropped.
void HledgerImportViewModel::Reset() {
  review_.SetOpen(false);
  SetIsMappingStepOpen(false);
  SetIsLoading(false);
  SetErrorMessage(std::nullopt);
  SetRulesErrorMessage(std::nullopt);
  CloseReview();
  DropMappingStep();
  SetImportedRulesCount(0);
}

// ---- the journal ----

QCoro::Task<> HledgerImportViewModel::SelectFileAsync() {
  if (!dialogs_) co_return;
  const QString title = QStringLiteral("Select hledger journal");
  const QStringList extensions = JournalFileTypes::Extensions();
  const std::optional<QString> no_folder;
  QCoro::Task<Result<std::optional<PickedLocation>>> pick =
      WhileAlive(dialogs_->PickFileAsync(title, extensions, no_folder, LifetimeToken()));
  const Result<std::optional<PickedLocation>> picked = co_await std::move(pick);
  // A failed pick and a closed dialog end the same way: nothing is imported, and the state and
  // message from before stay as they were.
  if (!picked.IsOk() || !picked.Value()) co_return;
  QCoro::Task<> import = ImportAsync(picked.Value()->Path);
  co_await std::move(import);
}

QCoro::Task<> HledgerImportViewModel::ImportAsync(QString path) {
  SetErrorMessage(std::nullopt);
  SetIsLoading(true);
  const QPointer<HledgerImportViewModel> self(this);
  // Runs on each way out, the early error returns included. It holds a QPointer rather than this
  // because the coroutine may be torn down after the view model is gone. The flag stays up while
  // the mapping step is filled, since that call is awaited in here too.
  const auto loaded = qScopeGuard([self] {
    if (self) self->SetIsLoading(false);
  });
  QCoro::Task<Result<std::vector<Record>>> parse =
      WhileAlive(hledger_->ParseJournalAsync(path, LifetimeToken()));
  Result<std::vector<Record>> parsed = co_await std::move(parse);
  if (!parsed.IsOk()) {
    SetErrorMessage(QStringLiteral("Could not parse the selected file as an hledger journal. ") +
                    parsed.Error().Message);
    co_return;
  }
  if (parsed.Value().empty()) {
    SetErrorMessage(QStringLiteral("No transactions found in the selected journal."));
    co_return;
  }
  // From here on the records are shared and read-only: the Next handler of the mapping step and
  // the pool job that builds the review both hold them after this coroutine has ended.
  auto records = std::make_shared<const std::vector<Record>>(std::move(parsed).Value());
  QCoro::Task<> show = ShowMappingStepAsync(std::move(records), std::move(path));
  co_await std::move(show);
}

std::vector<DiscoveredAccount> HledgerImportViewModel::ExtractDiscoveredAccounts(
    std::span<const Record> records) {
  QStringList paths;
  QSet<QString> seen;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      if (!IsImportable(posting)) continue;
      const QString path = posting.Account.ToString();
      const QString folded = path.toCaseFolded();
      // Repeats are dropped while scanning, so an account with a thousand postings hands one path
      // on instead of a thousand. FromPaths then sorts what is left.
      if (seen.contains(folded)) continue;
      seen.insert(folded);
      paths.append(path);
    }
  }
  return DiscoveredAccount::FromPaths(paths);
}

// Gives the journal's own accounts as suggestions for the mapping targets. It does its best only:
// without an Accounts service, or when the read fails, the result is an empty list and the import
// goes on.
QCoro::Task<QStringList> HledgerImportViewModel::TargetNamesAsync() {
  std::vector<Account> accounts;
  if (services_.Accounts) {
    try {
      QCoro::Task<std::shared_ptr<const std::vector<Account>>> read =
          WhileAlive(services_.Accounts->GetAllAsync(LifetimeToken()));
      const std::shared_ptr<const std::vector<Account>> all = co_await std::move(read);
      // Copied because the shared list is const, while the filter and sort below work in place.
      if (all) accounts = *all;
    } catch (const OperationCancelled&) {
      throw;
    } catch (...) {
      // The step then suggests nothing and marks every target new.
    }
  }
  std::erase_if(accounts, [](const Account& account) { return !account.Type().IsTransferable(); });
  std::stable_sort(accounts.begin(), accounts.end(), [](const Account& a, const Account& b) {
    // An asset against a liability gives 0 - 1 = -1, so the asset comes first. Only equal ranks
    // fall through to the comparison by name.
    const int by_type = TypeOrder(a.Type()) - TypeOrder(b.Type());
    if (by_type != 0) return by_type < 0;
    return QString::localeAwareCompare(a.Path.ToString(), b.Path.ToString()) < 0;
  });
  QStringList names;
  for (const Account& account : accounts) names.append(account.Path.ToString());
  co_return names;
}

QCoro::Task<> HledgerImportViewModel::ShowMappingStepAsync(
    std::shared_ptr<const std::vector<Record>> records, QString path) {
  std::vector<DiscoveredAccount> discovered = ExtractDiscoveredAccounts(*records);
  // A journal can hold transactions and still end here, for example when its postings are all
  // virtual or all on income and expense accounts.
  if (discovered.empty()) {
    SetErrorMessage(QString::fromLatin1(kNoImportableAccounts));
    co_return;
  }
  QCoro::Task<QStringList> read_names = TargetNamesAsync();
  QStringList names = co_await std::move(read_names);

  auto* step = new AccountMappingStepViewModel(
      AccountMappingStepViewModel::ConfigOperations<AccountMap::Hledger>(services_.Config), this);
  step->SetNextButtonText(QStringLiteral("Next: Review"));
  // Next can be raised more than once, as the user may come back from the review. Each time the
  // handler reads the choices anew and starts from the same records, which it keeps alive through
  // its captured pointer.
  connect(step, &AccountMappingStepViewModel::NextRequested, this,
          [this, step, records, path](QObject*) {
            const QHash<QString, QString> mappings = step->GetMappings();
            SetIsMappingStepOpen(false);
            // The step stays, so Back from the review shows the same choices.
            StartAsync(OpenReviewAsync(records, path, mappings));
          });
  connect(step, &AccountMappingStepViewModel::CancelConfirmed, this, [this](QObject*) {
    SetIsMappingStepOpen(false);
    DropMappingStep();
  });
  // This drops the step of an earlier import: mapping_step_ still points to that one, not to the
  // step just made. It has to run before SetMappingStep, which would overwrite the only pointer by
  // which the earlier step can be released here.
  DropMappingStep();
  SetMappingStep(step);
  // The step is opened before it is filled, so the view already shows it while InitializeAsync
  // runs.
  SetIsMappingStepOpen(true);
  QCoro::Task<> initialize = WhileAlive(step->InitializeAsync(std::move(discovered), names));
  co_await std::move(initialize);
}

// ---- the review ----

std::vector<AccountReviewData> HledgerImportViewModel::BuildAccountReviewData(
    std::span<const Record> hledger_records, std::shared_ptr<const RecordList> journal_records,
    const QString& bank_id, const std::optional<QHash<QString, QString>>& mappings,
    const QString& journal_currency) {
  // The mapping step lists each account once whatever its letter case, so its choice holds for
  // every spelling of the account.
  QHash<QString, QString> folded_mappings;
  // Without mappings the table stays empty, and each account below becomes its own target.
  if (mappings) {
    for (auto it = mappings->constBegin(); it != mappings->constEnd(); ++it) {
      folded_mappings.insert(it.key().toCaseFolded(), it.value());
    }
  }
  // One target account with all the rows that go to it, kept in journal order.
  struct Target {
    QString Path;
    std::vector<BankRecord> Rows;
  };
  std::vector<Target> targets;
  // Holds positions rather than pointers, because adding a target may move the whole vector. The
  // positions are valid only until the sort below.
  QHash<QString, std::size_t> index_of;
  for (const Record& record : hledger_records) {
    for (const Posting& posting : *record.Postings) {
      if (!IsImportable(posting)) continue;
      const QString source = posting.Account.ToString();
      const auto mapped = folded_mappings.constFind(source.toCaseFolded());
      // If "Assets:Checking" and "Assets:Old" are both mapped to "Assets:Bank", their rows end up
      // in one target. An account with no mapping keeps its own path.
      const QString target = mapped != folded_mappings.constEnd() ? *mapped : source;
      // Targets that differ only in letter case are one account too, shown under the spelling met
      // first.
      const QString key = target.toCaseFolded();
      auto found = index_of.constFind(key);
      if (found == index_of.constEnd()) {
        // The size is read before the new target is added, so it is exactly the position that
        // target is about to take.
        found = index_of.insert(key, targets.size());
        targets.push_back(Target{target, {}});
      }
      // The row is built from the account as the hledger record spells it, not from the mapped
      // target, because that is the name the record's posting carries. A transfer between two
      // asset accounts passes here twice and gives each of them a row.
      BankRecord row = ImportRecordBuilder::ToBankRecord(record, source, bank_id);
      // Only a foreign symbol is noted. In a "$" journal an amount in "€" gets SourceCurrency "€",
      // while an amount in "$" or with no symbol leaves the field alone.
      if (posting.Amount && !posting.Amount->Commodity.Symbol.isEmpty() &&
          posting.Amount->Commodity.Symbol != journal_currency) {
        row.SourceCurrency = posting.Amount->Commodity.Symbol;
      }
      targets[*found].Rows.push_back(std::move(row));
    }
  }
  std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
    return QString::localeAwareCompare(a.Path, b.Path) < 0;
  });
  // Lets a caller pass null for an empty journal; Build then gets a list in either case.
  if (!journal_records) journal_records = std::make_shared<const RecordList>();
  std::vector<AccountReviewData> data;
  data.reserve(targets.size());
  for (Target& target : targets) {
    auto rows = std::make_shared<const std::vector<BankRecord>>(std::move(target.Rows));
    data.push_back(AccountReviewData::Build(target.Path, std::move(rows), journal_records,
                                            std::nullopt, std::nullopt, 3));
  }
  return data;
}

QCoro::Task<> HledgerImportViewModel::OpenReviewAsync(
    std::shared_ptr<const std::vector<Record>> records, QString path,
    QHash<QString, QString> mappings) {
  if (!services_.Records) {
    SetErrorMessage(QStringLiteral("Failed to load existing records."));
    co_return;
  }
  QCoro::Task<Result<IRecordRepo::SharedRecords>> load =
      WhileAlive(services_.Records->GetAllAsync(LifetimeToken()));
  const Result<IRecordRepo::SharedRecords> journal = co_await std::move(load);
  // A successful load that carries no list counts as a failure as well, so the rows are never
  // reviewed against a journal that was not really read.
  if (!journal.IsOk() || !journal.Value()) {
    SetErrorMessage(QStringLiteral("Failed to load existing records."));
    co_return;
  }
  const QFileInfo file(path);
  // Only the last extension is cut off: "my.books.journal" gives "hledger:my.books".
  const QString bank_id = QStringLiteral("hledger:") + file.completeBaseName();
  const IRecordRepo::SharedRecords journal_records = journal.Value();
  // A large journal on either side is work the UI thread should not wait on.
  const QString currency =
      services_.Formatter ? services_.Formatter->Config().Symbol : QStringLiteral("$");
  // Everything the job needs is captured by value and this is not, so it touches no member of the
  // view model from the pool thread.
  std::function<std::vector<AccountReviewData>()> build = [records, journal_records, bank_id,
                                                           mappings, currency]() {
    return BuildAccountReviewData(*records, journal_records, bank_id, mappings, currency);
  };
  QCoro::Task<std::vector<AccountReviewData>> building =
      WhileAlive(RunOnPoolAsync(std::move(build)));
  std::vector<AccountReviewData> data = co_await std::move(building);
  if (data.empty()) {
    SetErrorMessage(QString::fromLatin1(kNoImportableAccounts));
    co_return;
  }
  // Rows are counted per account, and before the data is moved into the review just below.
  std::size_t row_count = 0;
  for (const AccountReviewData& account : data) row_count += account.BankRecords->size();
  const int account_count = static_cast<int>(data.size());

  auto* review = new ImportReviewViewModel(std::move(data), services_, this);
  const QString file_name = file.fileName();
  review->SetApplyCallback(
      [this, file_name]() -> QCoro::Task<> { return ApplyReviewAsync(file_name); });
  // Back discards the review but not the mapping choices. If the step has been dropped in the
  // meantime, the review simply closes.
  review->SetBackCallback([this] {
    CloseReview();
    if (mapping_step_) SetIsMappingStepOpen(true);
  });
  review->AddRawDataTab(
      RawDataTab{.Name = file_name,
                 .Content = QStringLiteral("Source: ") + path + QStringLiteral("\nAccounts: ") +
                            QString::number(account_count) + QStringLiteral("\nTransactions: ") +
                            QString::number(row_count)});
  // Closes any review still open from an earlier run before the new one takes its place.
  CloseReview();
  review_.Show(review);
  QCoro::Task<> rules = WhileAlive(review->LoadApplyRulesSettingAsync());
  co_await std::move(rules);
}

QCoro::Task<> HledgerImportViewModel::ApplyReviewAsync(QString file_name) {
  QCoro::Task<bool> apply = WhileAlive(HostedImportReview::ApplyAndAnnounceAsync(
      this, review_.Review(), services_.Bus, QStringLiteral("Import from hledger: ") + file_name));
  // A failed write changed nothing: the review stays open with its error, the choices kept.
  const bool applied = co_await std::move(apply);
  if (!applied) co_return;
  // Once the import is written, the mapping step goes together with the review, so the next import
  // starts from a fresh step.
  CloseReview();
  DropMappingStep();
}

// Does nothing when there is no step. The pointer is cleared and announced first, so the view lets
// go of the step before it dies. The deletion is deferred because this also runs inside the step's
// own CancelConfirmed signal, where deleting the sender at once would pull it away from under the
// running call.
void HledgerImportViewModel::DropMappingStep() {
  AccountMappingStepViewModel* step = mapping_step_;
  SetMappingStep(nullptr);
  if (step) step->deleteLater();
}

// ---- the rules file ----

QCoro::Task<> HledgerImportViewModel::SelectRulesFileAsync() {
  if (!dialogs_) co_return;
  const QString title = QStringLiteral("Select hledger rules file");
  const QStringList extensions{QStringLiteral("rules")};
  const std::optional<QString> no_folder;
  QCoro::Task<Result<std::optional<PickedLocation>>> pick =
      WhileAlive(dialogs_->PickFileAsync(title, extensions, no_folder, LifetimeToken()));
  const Result<std::optional<PickedLocation>> picked = co_await std::move(pick);
  if (!picked.IsOk() || !picked.Value()) co_return;
  QCoro::Task<> import = ImportRulesAsync(picked.Value()->Path);
  co_await std::move(import);
}

// Adds the file's rules to the saved ones in the order parse, refuse, load, compare by name, save,
// announce. Each failure before the save returns with a message and leaves the saved rules as they
// were.
QCoro::Task<> HledgerImportViewModel::ImportRulesAsync(QString path) {
  SetRulesErrorMessage(std::nullopt);
  QCoro::Task<Result<QString>> read = WhileAlive(services_.Files->ReadAllTextAsync(path));
  const Result<QString> text = co_await std::move(read);
  if (!text.IsOk()) {
    SetRulesErrorMessage(text.Error().Message);
    co_return;
  }
  std::vector<AutomationRule> parsed = HledgerRulesImporter::Parse(text.Value());
  // A rule whose account is journal text (an amount, a comment, a field reference) would write
  // that text as an account: it is refused, and the user told which.
  QStringList refused;
  // One bad value refuses the whole rule. The search stops at the first one found, so refused gets
  // a single entry per rule and its size is the number of rules refused.
  std::erase_if(parsed, [&refused](const AutomationRule& rule) {
    for (const RuleAction& action : rule.Actions ? *rule.Actions : std::vector<RuleAction>()) {
      if (action.Value && HledgerRulesImporter::HoldsJournalSyntax(*action.Value)) {
        refused.append(QStringLiteral("\"") + *action.Value + u'"');
        return true;
      }
    }
    return false;
  });
  // Empty when nothing was refused. Otherwise it serves in two places: as the error when no rule
  // is left, and next to the count when the other rules were imported.
  const QString refused_note =
      refused.isEmpty()
          ? QString()
          : QString::number(refused.size()) +
                (refused.size() == 1
                     ? QStringLiteral(" rule was not imported: its account2 is")
                     : QStringLiteral(" rules were not imported: their account2 is")) +
                QStringLiteral(" not an account name (") + refused.join(QStringLiteral(", ")) +
                QStringLiteral(").");
  if (parsed.empty()) {
    SetRulesErrorMessage(
        refused.isEmpty()
            ? QStringLiteral("No importable rules found (only if/account2 blocks are supported).")
            : refused_note);
    co_return;
  }

  // Rules that could not be read are never replaced by the imported ones: saving would drop them.
  std::optional<QString> load_failure;
  std::vector<AutomationRule> existing;
  try {
    QCoro::Task<Result<std::vector<AutomationRule>>> load =
        WhileAlive(services_.Rules->LoadAsync(LifetimeToken()));
    Result<std::vector<AutomationRule>> loaded = co_await std::move(load);
    if (loaded.IsOk()) {
      existing = std::move(loaded).Value();
    } else {
      load_failure = loaded.Error().Message;
    }
  } catch (...) {
    load_failure = CaughtFailureMessage();
  }
  if (load_failure) {
    SetRulesErrorMessage(QStringLiteral("Failed to load existing rules: ") + *load_failure);
    co_return;
  }

  // Names are compared without letter case, and the saved rule wins: with "Groceries" already
  // saved, an imported "groceries" is passed over and the user's version stays unchanged.
  QSet<QString> names;
  for (const AutomationRule& rule : existing) names.insert(rule.Name.toCaseFolded());
  std::vector<AutomationRule> added;
  for (const AutomationRule& rule : parsed) {
    if (!names.contains(rule.Name.toCaseFolded())) added.push_back(rule);
  }
  if (added.empty()) {
    SetRulesErrorMessage(QStringLiteral("All ") + QString::number(parsed.size()) +
                         QStringLiteral(" rules already exist."));
    co_return;
  }
  // The complete list is saved, with the existing rules first in their order and the new ones
  // after them.
  std::vector<AutomationRule> all = existing;
  all.insert(all.end(), added.begin(), added.end());
  QCoro::Task<Result<Unit>> save =
      WhileAlive(services_.Rules->SaveAsync(std::move(all), LifetimeToken()));
  const Result<Unit> saved = co_await std::move(save);
  if (!saved.IsOk()) {
    SetRulesErrorMessage(QStringLiteral("Failed to save rules."));
    co_return;
  }
  const int count = static_cast<int>(added.size());
  // Without a bus the rules are still saved and counted, only not announced.
  if (services_.Bus) {
    // The rules live in the journal folder's configuration file: the change is committed.
    const JournalChangedEvent changed(QStringLiteral("Import ") + QString::number(count) +
                                      QStringLiteral(" rules from hledger"));
    QCoro::Task<> publish = WhileAlive(services_.Bus->PublishCore(changed));
    co_await std::move(publish);
    // Sent after the journal event has been published, and needed besides it to tell listeners
    // that it was the rules that changed.
    const RulesChangedEvent rules_changed;
    QCoro::Task<> announce = WhileAlive(services_.Bus->PublishCore(rules_changed));
    co_await std::move(announce);
  }
  // Set last, so the view reports imported rules only after the save went through. With five rules
  // in the file, one refused and one already saved, the count is 3.
  SetImportedRulesCount(count);
  // A partial import shows both: the number of rules added and the note on those refused.
  if (!refused_note.isEmpty()) SetRulesErrorMessage(refused_note);
}

// ---- setters ----

void HledgerImportViewModel::SetIsMappingStepOpen(bool open) {
  SetProperty(is_mapping_step_open_, open, QStringLiteral("IsMappingStepOpen"));
}
void HledgerImportViewModel::SetMappingStep(AccountMappingStepViewModel* step) {
  // Setting the same step again announces nothing, so dropping a step that is not there stays
  // silent.
  if (mapping_step_ == step) return;
  OnPropertyChanging(QStringLiteral("MappingStepViewModel"));
  mapping_step_ = step;
  OnPropertyChanged(QStringLiteral("MappingStepViewModel"));
}
void HledgerImportViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}
void HledgerImportViewModel::SetErrorMessage(std::optional<QString> message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}
void HledgerImportViewModel::SetImportedRulesCount(int count) {
  // HasImportedRules is announced along with the count because it changes with it.
  SetProperty(imported_rules_count_, count, QStringLiteral("ImportedRulesCount"),
              {QStringLiteral("HasImportedRules")});
}
void HledgerImportViewModel::SetRulesErrorMessage(std::optional<QString> message) {
  SetProperty(rules_error_message_, std::move(message), QStringLiteral("RulesErrorMessage"));
}

}  // namespace quintavel
