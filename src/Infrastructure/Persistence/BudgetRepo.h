#pragma once

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/IBudgetRepo.h"
#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IPriceRepo.h"
#include "Common/Bus/IBus.h"
#include "Common/Clock.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/BudgetTimeline.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalWriteTurn.h"

namespace quintavel {

class AccountRepo;
class JournalRepo;
class RecordRepo;

// The envelope budget of the loaded journal. States are computed from the journal's records,
// budget categories and price directives; assignments are stored as allocation records, one per
// category and month (dated the month's first day, cleared, with the category's "[Budget:...]"
// posting and the opposite "[Income:Ready to Assign]" posting), rewritten in place when one exists
// and appended to the journal's append target when none does. Every write ends with a re-parse of
// the files written and one JournalChangedEvent.
//
// An allocation record written by hand may hold the postings of several categories: setting one
// of them changes only that category's posting (and the Ready to Assign posting that balances it),
// so the other categories keep their assignments.
//
// All changes of one commit are worked out from the same parse and written in one pass per file,
// from the highest offset down, so a money move between two records of one file never writes at a
// stale offset. Each commit runs inside the journal's write turn, so commits issued together run
// one after another.
class BudgetRepo final : public IBudgetRepo {
 public:
  // One category's new assignment for the month (its whole assignment, not a difference).
  struct AllocationChange {
    AccountPath Category;
    Money Amount;
  };

  BudgetRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IAccountRepo> accounts,
             std::shared_ptr<RecordRepo> records, std::shared_ptr<IFileSystem> files,
             std::shared_ptr<const JournalSerializer> serializer, std::shared_ptr<IBus> bus,
             std::shared_ptr<const ICurrencyFormatter> formatter,
             std::shared_ptr<IPriceRepo> prices, std::shared_ptr<IClock> clock = IClock::System());

  QString ReportingCurrency() const override;

  QCoro::Task<Result<BudgetState>> GetStateAsync(YearMonth month, AsOfMode mode,
                                                 CancellationToken cancel = {}) override;
  QCoro::Task<Result<CategoryState>> GetUncategorizedStateAsync(
      YearMonth month, AsOfMode mode, CancellationToken cancel = {}) override;
  // Commit message "Set budget: <name> <amount>", the amount formatted for display.
  QCoro::Task<Result<Unit>> SetAllocationAsync(YearMonth month, AccountPath category, Money amount,
                                               CancellationToken cancel = {}) override;
  // Commit message "Move money: <source> → <target>".
  QCoro::Task<Result<Unit>> MoveMoneyAsync(YearMonth month, AccountPath source, Money source_amount,
                                           AccountPath target, Money target_amount,
                                           CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> DeleteCategoryAsync(QString name,
                                                CancellationToken cancel = {}) override;
  QCoro::Task<std::optional<Decimal>> GetRateTodayAsync(QString from, QString to,
                                                        CancellationToken cancel = {}) override;

  // The active declared budget accounts as expense categories, in the journal's order, without
  // the credit-card payment envelopes and Ready to Assign.
  QCoro::Task<Result<std::vector<AccountPath>>> GetCategoriesAsync(CancellationToken cancel = {});
  // The market rates of the loaded journal's price directives, built anew for every query.
  QCoro::Task<HistoricalRates> LoadMarketRatesAsync();
  // Every month's budget of the loaded journal as it is now, for these categories: made off the
  // calling thread from one pass over the records, and kept until the records, the categories,
  // the prices or the reporting currency change.
  QCoro::Task<std::shared_ptr<const BudgetTimeline>> GetTimelineAsync(
      std::vector<AccountPath> categories);
  // Writes every change, re-parses the written files once, then publishes `message`.
  QCoro::Task<Result<Unit>> CommitAllocationsAsync(YearMonth month,
                                                   std::vector<AllocationChange> changes,
                                                   QString message, CancellationToken cancel = {});
  // The category's allocation records of the month, the highest byte offset first.
  std::vector<Record> FindAllocationTransactions(const YearMonth& month,
                                                 const AccountPath& category) const;

  // "Budget:" + the text after a leading "Expenses:" (any case).
  static QString ToBudgetPath(const AccountPath& category);
  // "Budget:..." (any case) as "Expenses:..."; any other text unchanged; never virtual.
  static AccountPath ToExpenseCategory(const QString& account);
  // The category's text with every "Expenses:" removed: its name in messages.
  static QString DisplayName(const AccountPath& category);

 private:
  struct BlockEdit;
  QCoro::Task<Result<Unit>> DeleteCategoryInTurnAsync(const JournalWriteTurn& turn,
                                                      AccountRepo& accounts, QString name,
                                                      CancellationToken cancel);
  QCoro::Task<Result<Unit>> CommitAllocationsInTurnAsync(YearMonth month,
                                                         std::vector<AllocationChange> changes,
                                                         QString message, CancellationToken cancel);
  // The changes with the reporting currency written as the journal spells it, each category
  // once (a category named twice keeps its last amount).
  std::vector<AllocationChange> InJournalTerms(std::vector<AllocationChange> changes) const;
  // The edits of the month's allocation records (`edits`, one a record) and the allocation texts
  // to append (`appends`) that write `changes`, worked out from the loaded journal.
  void PlanAllocationEdits(const YearMonth& month, const std::vector<AllocationChange>& changes,
                           std::vector<BlockEdit>& edits,
                           std::vector<AllocationChange>& appends) const;
  QDate Today() const;

  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<IAccountRepo> accounts_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<const ICurrencyFormatter> formatter_;
  std::shared_ptr<IPriceRepo> prices_;
  std::shared_ptr<IClock> clock_;

  // What a timeline was made from; the snapshot and the prices by identity.
  struct TimelineKey {
    std::shared_ptr<const RecordList> records;
    std::shared_ptr<const std::vector<Price>> prices;
    QString currency;
    std::vector<AccountPath> categories;
    bool operator==(const TimelineKey&) const = default;
  };
  std::mutex timeline_mutex_;
  std::shared_ptr<const BudgetTimeline> timeline_;
  TimelineKey timeline_key_;
  QFuture<std::shared_ptr<const BudgetTimeline>> building_;
  TimelineKey building_key_;
  bool building_active_ = false;
};

}  // namespace quintavel
