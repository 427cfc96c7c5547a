#include "Infrastructure/Persistence/BudgetRepo.h"

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

#include "Common/Bus/Events.h"
#include "Common/OffThread.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/AllOrNothing.h"
#include "Infrastructure/Persistence/JournalBlockWriter.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/PlaceMarks.h"
#include "Infrastructure/Persistence/RecordRepo.h"

namespace quintavel {

namespace {

const QString kReadyToAssignAccount = QStringLiteral("[Income:Ready to Assign]");

QString BudgetAccountText(const AccountPath& category) {
  return u'[' + BudgetRepo::ToBudgetPath(category) + u']';
}

bool IsAccount(const Posting& posting, const QString& account_text) {
  return posting.Account.ToString().compare(account_text, Qt::CaseInsensitive) == 0;
}

bool AllVirtual(const Record& record) {
  return std::all_of(record.Postings->begin(), record.Postings->end(),
                     [](const Posting& posting) { return posting.IsVirtual(); });
}

// Holds nothing but the category's envelope posting and Ready to Assign.
bool IsSingleCategoryAllocation(const Record& record, const QString& budget_account) {
  return std::all_of(record.Postings->begin(), record.Postings->end(), [&](const Posting& p) {
    return IsAccount(p, budget_account) || IsAccount(p, kReadyToAssignAccount);
  });
}

bool HoldsAnEnvelope(const Record& record) {
  return std::any_of(record.Postings->begin(), record.Postings->end(),
                     [](const Posting& p) { return !IsAccount(p, kReadyToAssignAccount); });
}

// The record with the category's posting set to `amount` (or taken out when there is none), and
// the Ready to Assign posting changed by the opposite, so the record stays balanced. A Ready to
// Assign posting whose amount is left to the journal balances itself; without any, one is added.
Record WithCategoryAmount(const Record& record, const QString& budget_account,
                          const std::optional<Money>& amount) {
  std::vector<std::pair<QString, Decimal>> delta;
  auto add = [&delta](const Money& money, const Decimal& sign) {
    for (auto& [commodity, sum] : delta) {
      if (commodity == money.Commodity.Symbol) {
        sum += money.Amount * sign;
        return;
      }
    }
    delta.emplace_back(money.Commodity.Symbol, money.Amount * sign);
  };

  std::vector<Posting> postings;
  postings.reserve(record.Postings->size() + 1);
  bool placed = false;
  for (const Posting& posting : *record.Postings) {
    if (!IsAccount(posting, budget_account)) {
      postings.push_back(posting);
      continue;
    }
    if (posting.Amount) add(*posting.Amount, Decimal::MinusOne);
    if (amount && !placed) {
      Posting changed = posting;
      changed.Amount = *amount;
      changed.SetInferred(false);
      postings.push_back(std::move(changed));
      add(*amount, Decimal::One);
      placed = true;
    }
  }

  for (const auto& [commodity, change] : delta) {
    if (change.IsZero()) continue;
    bool balanced = false;
    for (Posting& posting : postings) {
      if (!IsAccount(posting, kReadyToAssignAccount)) continue;
      if (posting.IsInferred() || !posting.Amount) {
        balanced = true;  // the journal works its amount out again
        break;
      }
      if (posting.Amount->Commodity.Symbol == commodity) {
        posting.Amount = Money(posting.Amount->Amount - change, commodity);
        balanced = true;
        break;
      }
    }
    if (!balanced) {
      Posting ready;
      ready.Account = AccountPath(QStringLiteral("Income:Ready to Assign"), true);
      ready.Amount = Money(-change, commodity);
      postings.push_back(std::move(ready));
    }
  }
  return record.WithPostings(std::move(postings));
}

}  // namespace

struct BudgetRepo::BlockEdit {
  SourceLocation Source;
  Record Current;
  bool Remove = false;
  // The allocation record written in its place.
  std::optional<AllocationChange> Replacement;
  // The record as it was read, so the lines the edit leaves alone keep their bytes.
  Record Original;
};

BudgetRepo::BudgetRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IAccountRepo> accounts,
                       std::shared_ptr<RecordRepo> records, std::shared_ptr<IFileSystem> files,
                       std::shared_ptr<const JournalSerializer> serializer,
                       std::shared_ptr<IBus> bus,
                       std::shared_ptr<const ICurrencyFormatter> formatter,
                       std::shared_ptr<IPriceRepo> prices, std::shared_ptr<IClock> clock)
    : journal_(std::move(journal)),
      accounts_(std::move(accounts)),
      records_(std::move(records)),
      files_(journal_->Guard(std::move(files))),
      serializer_(std::move(serializer)),
      bus_(std::move(bus)),
      formatter_(std::move(formatter)),
      prices_(std::move(prices)),
      clock_(std::move(clock)) {}

QString BudgetRepo::ReportingCurrency() const {
  const QString symbol = formatter_->Config().Symbol;
  return CurrencyEquivalence::ResolveIso(symbol).value_or(symbol);
}

QDate BudgetRepo::Today() const { return clock_->UtcNow().Date(); }

QString BudgetRepo::ToBudgetPath(const AccountPath& category) {
  static const QString kExpenses = QStringLiteral("Expenses:");
  QString text = category.ToString();
  if (text.size() > 8 && text.startsWith(kExpenses, Qt::CaseInsensitive)) {
    text.remove(0, kExpenses.size());
  }
  return QStringLiteral("Budget:") + text;
}

AccountPath BudgetRepo::ToExpenseCategory(const QString& account) {
  static const QString kBudget = QStringLiteral("Budget:");
  if (account.startsWith(kBudget, Qt::CaseInsensitive)) {
    return AccountPath(QStringLiteral("Expenses:") + account.mid(kBudget.size()), false);
  }
  return AccountPath(account, false);
}

QString BudgetRepo::DisplayName(const AccountPath& category) {
  QString text = category.ToString();
  text.remove(QStringLiteral("Expenses:"), Qt::CaseSensitive);
  return text;
}

QCoro::Task<Result<std::vector<AccountPath>>> BudgetRepo::GetCategoriesAsync(
    CancellationToken cancel) {
  static const QString kCardPayments = QStringLiteral("Budget:Credit Card Payments:");
  const std::shared_ptr<const std::vector<Account>> declared = journal_->DeclaredAccounts();
  std::vector<AccountPath> categories;
  for (const Account& account : *declared) {
    if (account.Type() != AccountType::Budget() || !account.IsActive) continue;
    const QString text = account.Path.ToString();
    if (text.startsWith(kCardPayments, Qt::CaseInsensitive)) continue;
    if (account.Path.DisplayName().compare(QStringLiteral("Ready to Assign"),
                                           Qt::CaseInsensitive) == 0) {
      continue;
    }
    categories.push_back(ToExpenseCategory(text));
  }
  co_return categories;
}

QCoro::Task<HistoricalRates> BudgetRepo::LoadMarketRatesAsync() {
  const std::shared_ptr<const std::vector<Price>> prices = co_await prices_->GetPricesAsync();
  const std::vector<Price> copy = prices ? *prices : std::vector<Price>();
  co_return HistoricalRates(copy);
}

QCoro::Task<std::shared_ptr<const BudgetTimeline>> BudgetRepo::GetTimelineAsync(
    std::vector<AccountPath> categories) {
  // Awaited on its own: g++ 12 destroys temporaries of an expression holding a co_await twice.
  std::shared_ptr<const std::vector<Price>> prices = co_await prices_->GetPricesAsync();
  TimelineKey key{journal_->Records(), std::move(prices), ReportingCurrency(),
                  std::move(categories)};
  QFuture<std::shared_ptr<const BudgetTimeline>> future;
  {
    const std::lock_guard<std::mutex> lock(timeline_mutex_);
    if (timeline_ && timeline_key_ == key) {
      // A copy: co_return of a member moves it out, which would empty the cache.
      std::shared_ptr<const BudgetTimeline> kept = timeline_;
      co_return kept;
    }
    // The plan asks for a month's budget and its uncategorized envelope together: one pass
    // serves both.
    if (building_active_ && building_key_ == key) {
      future = building_;
    } else {
      // After an edit the journal holds a new snapshot of mostly the same records: the timeline
      // of the previous one goes on from the month of the first change.
      // Each snapshot holds its own list of prices, so they are compared by content.
      const auto same_prices = [](const std::shared_ptr<const std::vector<Price>>& a,
                                  const std::shared_ptr<const std::vector<Price>>& b) {
        if (a == b) return true;
        return (a ? *a : std::vector<Price>()) == (b ? *b : std::vector<Price>());
      };
      std::shared_ptr<const BudgetTimeline> previous;
      if (timeline_ && timeline_key_.currency == key.currency &&
          timeline_key_.categories == key.categories &&
          same_prices(timeline_key_.prices, key.prices)) {
        previous = timeline_;
      }
      auto build = [key, previous]() -> std::shared_ptr<const BudgetTimeline> {
        if (previous) return std::make_shared<const BudgetTimeline>(*previous, key.records);
        auto rates = std::make_shared<const HistoricalRates>(key.prices ? *key.prices
                                                                        : std::vector<Price>());
        return std::make_shared<const BudgetTimeline>(key.records, key.categories, key.currency,
                                                      std::move(rates));
      };
      future = QtConcurrent::run(std::move(build));
      building_ = future;
      building_key_ = key;
      building_active_ = true;
    }
  }
  std::shared_ptr<const BudgetTimeline> timeline = co_await future;
  std::shared_ptr<const BudgetTimeline> replaced;
  {
    const std::lock_guard<std::mutex> lock(timeline_mutex_);
    if (building_key_ == key) {
      building_active_ = false;
      building_ = {};
    }
    replaced = std::exchange(timeline_, timeline);
    timeline_key_ = std::move(key);
  }
  // The timeline replaced holds every month's sums of every category: freed here, on the UI
  // thread after each load, it held up the screens for some 10 ms at a million records.
  if (replaced && replaced.use_count() == 1) {
    QThreadPool::globalInstance()->start([old = std::move(replaced)]() mutable { old.reset(); });
  }
  co_return timeline;
}

QCoro::Task<Result<BudgetState>> BudgetRepo::GetStateAsync(YearMonth month, AsOfMode mode,
                                                           CancellationToken cancel) {
  Result<std::vector<AccountPath>> categories = co_await GetCategoriesAsync(cancel);
  if (!categories.IsOk()) co_return categories.Error();
  const std::shared_ptr<const BudgetTimeline> timeline =
      co_await GetTimelineAsync(categories.Value());
  const QDate as_of = AsOf::Resolve(mode, month, Today());
  // Most months read from the timeline's sums at once, but a few need a pass over the records.
  auto query = [timeline, month, as_of] { return timeline->GetBudgetState(month, as_of); };
  QCoro::Task<BudgetState> querying = RunOnPoolAsync(std::move(query));
  co_return co_await std::move(querying);
}

QCoro::Task<Result<CategoryState>> BudgetRepo::GetUncategorizedStateAsync(
    YearMonth month, AsOfMode mode, CancellationToken cancel) {
  const QDate as_of = AsOf::Resolve(mode, month, Today());
  Result<std::vector<AccountPath>> categories = co_await GetCategoriesAsync(cancel);
  if (!categories.IsOk()) {
    // The envelope does not depend on the categories: without them, read it from the records.
    RecordRepo::SharedRecords records = journal_->Records();
    HistoricalRates rates = co_await LoadMarketRatesAsync();
    std::function<CategoryState()> work = [records = std::move(records), rates = std::move(rates),
                                           month, currency = ReportingCurrency(), as_of] {
      return BudgetCalculator::GetUncategorizedState(*records, month, currency, &rates, as_of);
    };
    CategoryState state = co_await RunOnPoolAsync(std::move(work));
    co_return state;
  }
  const std::shared_ptr<const BudgetTimeline> timeline =
      co_await GetTimelineAsync(categories.Value());
  co_return timeline->GetUncategorizedState(month, as_of);
}

QCoro::Task<std::optional<Decimal>> BudgetRepo::GetRateTodayAsync(QString from, QString to,
                                                                  CancellationToken) {
  const HistoricalRates rates = co_await LoadMarketRatesAsync();
  co_return rates.GetRate(from, to, Today());
}

std::vector<Record> BudgetRepo::FindAllocationTransactions(const YearMonth& month,
                                                           const AccountPath& category) const {
  const QString account = BudgetAccountText(category);
  const RecordRepo::SharedRecords records = journal_->Records();
  std::vector<Record> found;
  for (const Record& record : *records) {
    if (!record.Source || YearMonth::From(record.Date) != month || !AllVirtual(record)) continue;
    const bool has_account =
        std::any_of(record.Postings->begin(), record.Postings->end(),
                    [&](const Posting& posting) { return IsAccount(posting, account); });
    if (has_account) found.push_back(record);
  }
  std::stable_sort(found.begin(), found.end(), [](const Record& a, const Record& b) {
    return a.Source->StartOffset > b.Source->StartOffset;
  });
  return found;
}

QCoro::Task<Result<Unit>> BudgetRepo::SetAllocationAsync(YearMonth month, AccountPath category,
                                                         Money amount, CancellationToken cancel) {
  QString message = QStringLiteral("Set budget: ") + DisplayName(category) + u' ' +
                    formatter_->FormatDisplay(amount.Amount);
  std::vector<AllocationChange> changes{{std::move(category), std::move(amount)}};
  co_return co_await CommitAllocationsAsync(month, std::move(changes), std::move(message), cancel);
}

QCoro::Task<Result<Unit>> BudgetRepo::MoveMoneyAsync(YearMonth month, AccountPath source,
                                                     Money source_amount, AccountPath target,
                                                     Money target_amount,
                                                     CancellationToken cancel) {
  QString message = QStringLiteral("Move money: ") + DisplayName(source) +
                    QStringLiteral(" \u2192 ") + DisplayName(target);
  std::vector<AllocationChange> changes{{std::move(source), std::move(source_amount)},
                                        {std::move(target), std::move(target_amount)}};
  co_return co_await CommitAllocationsAsync(month, std::move(changes), std::move(message), cancel);
}

QCoro::Task<Result<Unit>> BudgetRepo::DeleteCategoryAsync(QString name, CancellationToken cancel) {
  auto* const accounts = dynamic_cast<AccountRepo*>(accounts_.get());
  if (!accounts) {
    // Another account repository takes its own turn: the postings move first, then the
    // declarations go.
    const Result<int> reassigned =
        co_await records_->ReassignCategoryToUnassignedAsync(name, cancel);
    if (!reassigned.IsOk()) co_return reassigned.Error();
    co_return co_await accounts_->DeleteCategoryAsync(name, /*publish=*/true, cancel);
  }
  // The postings move and the declarations go in one operation: both or neither.
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  QCoro::Task<Result<Unit>> operation =
      DeleteCategoryInTurnAsync(turn, *accounts, std::move(name), cancel);
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

QCoro::Task<Result<Unit>> BudgetRepo::DeleteCategoryInTurnAsync(const JournalRepo::WriteTurn& turn,
                                                                AccountRepo& accounts, QString name,
                                                                CancellationToken cancel) {
  const Result<int> reassigned =
      co_await records_->Rewriter(turn).ReassignCategoryToUnassignedAsync(name, cancel);
  if (!reassigned.IsOk()) co_return reassigned.Error();
  co_return co_await accounts.DeleteCategoryAsync(turn, std::move(name), /*publish=*/true, cancel);
}

QCoro::Task<Result<Unit>> BudgetRepo::CommitAllocationsAsync(YearMonth month,
                                                             std::vector<AllocationChange> changes,
                                                             QString message,
                                                             CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  // A money move is two allocations: either both land or neither does.
  QCoro::Task<Result<Unit>> operation =
      CommitAllocationsInTurnAsync(month, std::move(changes), std::move(message), cancel);
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

std::vector<BudgetRepo::AllocationChange> BudgetRepo::InJournalTerms(
    std::vector<AllocationChange> changes) const {
  // The reporting currency given by its code ("USD") is written as the journal spells it ("$"),
  // so the allocation and the money it budgets stay one commodity for every reader.
  const QString symbol = formatter_->Config().Symbol;
  for (AllocationChange& change : changes) {
    const QString& commodity = change.Amount.Commodity.Symbol;
    if (!symbol.isEmpty() && commodity != symbol &&
        CurrencyEquivalence::AreSame(commodity, symbol)) {
      change.Amount = Money(change.Amount.Amount, symbol);
    }
  }

  // A category named twice keeps its last amount.
  std::vector<AllocationChange> unique;
  for (AllocationChange& change : changes) {
    const QString account = BudgetAccountText(change.Category);
    std::erase_if(unique, [&](const AllocationChange& earlier) {
      return BudgetAccountText(earlier.Category).compare(account, Qt::CaseInsensitive) == 0;
    });
    unique.push_back(std::move(change));
  }
  return unique;
}

void BudgetRepo::PlanAllocationEdits(const YearMonth& month,
                                     const std::vector<AllocationChange>& changes,
                                     std::vector<BlockEdit>& edits,
                                     std::vector<AllocationChange>& appends) const {
  auto edit_of = [&edits](const Record& record) -> BlockEdit& {
    for (BlockEdit& edit : edits) {
      if (edit.Source.File == record.Source->File &&
          edit.Source.StartOffset == record.Source->StartOffset) {
        return edit;
      }
    }
    edits.push_back(BlockEdit{*record.Source, record, false, std::nullopt, record});
    return edits.back();
  };
  for (const AllocationChange& change : changes) {
    const QString account = BudgetAccountText(change.Category);
    const std::vector<Record> found = FindAllocationTransactions(month, change.Category);
    if (found.empty()) {
      appends.push_back(change);
      continue;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
      // The record that starts lowest keeps the assignment; the others give theirs up.
      const bool keeps = i + 1 == found.size();
      BlockEdit& edit = edit_of(found[i]);
      if (edit.Remove || edit.Replacement) continue;
      if (IsSingleCategoryAllocation(edit.Current, account)) {
        if (keeps) {
          edit.Replacement = change;
        } else {
          edit.Remove = true;
        }
      } else {
        edit.Current = WithCategoryAmount(
            edit.Current, account, keeps ? std::optional<Money>(change.Amount) : std::nullopt);
        if (!HoldsAnEnvelope(edit.Current)) edit.Remove = true;
      }
    }
  }
}

QCoro::Task<Result<Unit>> BudgetRepo::CommitAllocationsInTurnAsync(
    YearMonth month, std::vector<AllocationChange> changes, QString message,
    CancellationToken cancel) {
  journal_->RequireWriteTurn("CommitAllocations");
  const std::optional<QString> append_target = journal_->AppendTargetPath();
  if (!append_target) {
    co_return Error(ErrorCode::BudgetRepo::SetAllocation, QStringLiteral("No journal file loaded"));
  }

  const std::vector<AllocationChange> unique = InJournalTerms(std::move(changes));
  // Work every change out from this parse before anything is written.
  std::vector<BlockEdit> edits;
  std::vector<AllocationChange> appends;
  PlanAllocationEdits(month, unique, edits, appends);

  // Amounts are written with the decimal marks in force where each lands.
  std::vector<PlaceMarks::Place> places;
  places.reserve(edits.size() + 1);
  for (const BlockEdit& edit : edits) places.push_back({edit.Source.File, edit.Source.StartOffset});
  if (!appends.empty()) places.push_back({*append_target, PlaceMarks::kEnd});
  Result<std::vector<JournalParser::DecimalMarks>> place_marks =
      co_await PlaceMarks::ReadAsync(journal_->Snapshot(), files_, std::move(places), cancel);
  if (!place_marks.IsOk()) co_return place_marks.Error();

  std::vector<JournalBlockWriter::Change> block_changes;
  block_changes.reserve(edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const BlockEdit& edit = edits[i];
    const JournalParser::DecimalMarks& marks = place_marks.Value()[i];
    QString text;
    QString read_as;
    if (edit.Replacement) {
      text = serializer_->SerializeAllocation(month, edit.Replacement->Category,
                                              edit.Replacement->Amount, marks);
    } else if (!edit.Remove) {
      text = serializer_->Serialize(edit.Current.WithSource(edit.Source), marks);
    }
    if (!edit.Remove)
      read_as = serializer_->Serialize(edit.Original.WithSource(edit.Source), marks);
    block_changes.push_back(
        JournalBlockWriter::ReplaceRecord(edit.Source, std::move(text), std::move(read_as)));
  }
  std::stable_sort(block_changes.begin(), block_changes.end(),
                   [](const auto& a, const auto& b) { return a.Offset > b.Offset; });

  QStringList written;
  auto note_written = [&written](const QString& file) {
    if (!written.contains(file)) written.push_back(file);
  };
  std::optional<Error> failure;
  if (!block_changes.empty()) {
    JournalBlockWriter writer(files_);
    const std::vector<Result<Unit>> results = co_await writer.RewriteAsync(block_changes, cancel);
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (results[i].IsOk()) {
        note_written(block_changes[i].File);
      } else if (!failure) {
        failure = results[i].Error();
      }
    }
  }
  if (!failure) {
    const JournalParser::DecimalMarks& at_end = place_marks.Value().back();
    for (const AllocationChange& change : appends) {
      const QString text =
          serializer_->SerializeAllocation(month, change.Category, change.Amount, at_end);
      const Result<Unit> appended =
          co_await AppendInFileLineEndsAsync(*files_, *append_target, u'\n' + text, cancel);
      if (!appended.IsOk()) {
        failure = appended.Error();
        break;
      }
      note_written(*append_target);
    }
  }

  // Re-read what changed even after a failure, so no offset of a changed file outlives it.
  Result<Unit> reparsed;
  if (!written.isEmpty()) reparsed = co_await journal_->ReloadChangedAsync(written, cancel);
  if (failure && failure->Code == ErrorCode::JournalRepo::ChangedOnDisk) {
    // While writes are refused the files are not the journal's to read again.
    if (std::optional<Error> refused =
            journal_->WriteRefusal(ErrorCode::JournalRepo::WriteRefused)) {
      co_return *refused;
    }
    // Nothing was written: read the journal again so the next attempt sees the file.
    const Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
    if (!reloaded.IsOk()) co_return reloaded.Error();
  }
  if (failure) co_return *failure;
  if (!reparsed.IsOk()) co_return reparsed.Error();

  // The operation is whole before anything commits it.
  journal_->CompleteOperation();
  const JournalChangedEvent changed(std::move(message));
  co_await bus_->PublishCore(changed);
  co_return Unit{};
}

}  // namespace quintavel
