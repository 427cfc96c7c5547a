/*
 * Answers a review's questions about a record list held in memory and writes the finished plan to
 * a repository. The constructor works out the account commodities at once, while the day index and
 * the styles fill on first use and are then kept, so the list has to stay unchanged for as long as
 * this object lives. OptionsFor wraps the three lookups as callbacks for
 * ImportReviewChangeBuilder::Build. WriteAsync takes a plan of the type Build returns and, being
 * static, touches none of the cached state.
 */
#include "Application/Services/ImportReviewJournal.h"

#include <iterator>
#include <utility>

#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"

namespace quintavel {

ImportReviewJournal::ImportReviewJournal(std::shared_ptr<const RecordList> records,
                                         const QStringList& reviewed_accounts)
    : records_(std::move(records)) {
  if (records_) {
    account_commodities_ =
        ImportReviewChangeBuilder::AccountCommodities(*records_, reviewed_accounts);
  }
}

std::vector<Record> ImportReviewJournal::Nearby(const QDate& date) {
  if (!by_day_) {
    // Created even when there are no records, so later calls find an empty index instead of
    // starting over. The index holds pointers into the list, which records_ keeps alive.
    by_day_.emplace();
    if (records_) {
      for (const Record& record : *records_) {
        (*by_day_)[record.Date.toJulianDay()].push_back(&record);
      }
    }
  }
  std::vector<Record> near;
  // Both ends count: for the 10th this visits the 7th to the 13th, earliest day first.
  for (qint64 day = date.toJulianDay() - kNearbyDays; day <= date.toJulianDay() + kNearbyDays;
       ++day) {
    const auto found = by_day_->constFind(day);
    if (found == by_day_->constEnd()) continue;
    for (const Record* record : *found) near.push_back(*record);
  }
  return near;
}

std::optional<QString> ImportReviewJournal::AccountCommodity(const QString& account) const {
  // The keys are case-folded account names, so the lookup has to fold the name the same way.
  const auto found = account_commodities_.constFind(account.toCaseFolded());
  return found == account_commodities_.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

std::optional<Posting> ImportReviewJournal::StyleOf(const QString& commodity) {
  auto found = styles_.find(commodity);
  // A commodity without an example is stored as an empty optional, so the list is searched once
  // for it too.
  if (found == styles_.end()) {
    found = styles_.insert(
        commodity,
        records_ ? ImportReviewChangeBuilder::StyleExample(*records_, commodity) : std::nullopt);
  }
  return *found;
}

ImportReviewChangeBuilder::Options ImportReviewJournal::OptionsFor(
    QString symbol, const ICurrencyFormatter* formatter, bool match_transfers) {
  ImportReviewChangeBuilder::Options options;
  options.Symbol = std::move(symbol);
  // Nearby and StyleOf may fill the caches when called through these callbacks, so OptionsFor
  // cannot be const.
  options.AccountCommodity = [this](const QString& account) { return AccountCommodity(account); };
  options.Formatter = formatter;
  options.MatchTransfers = match_transfers;
  options.Nearby = [this](const QDate& date) { return Nearby(date); };
  options.StyleOf = [this](const QString& commodity) { return StyleOf(commodity); };
  return options;
}

QCoro::Task<std::optional<QString>> ImportReviewJournal::WriteAsync(
    std::shared_ptr<IRecordRepo> records, ImportReviewChanges planned, ImportReviewBase base) {
  // `planned.Failure` is not read here, so a plan that carries one has to be stopped before this
  // call.
  IRecordRepo::ChangeSet changes;
  changes.Deletions = std::move(planned.Deletions);
  changes.Updates = std::move(planned.Updates);
  changes.Additions = std::move(planned.Additions);
  // The importer's base goes first, in the same write.
  changes.Additions.insert(changes.Additions.begin(),
                           std::make_move_iterator(base.Additions.begin()),
                           std::make_move_iterator(base.Additions.end()));
  changes.Updates.insert(changes.Updates.begin(), std::make_move_iterator(base.Updates.begin()),
                         std::make_move_iterator(base.Updates.end()));
  // Counted after the base is merged in and before the change set is moved away; an update pair
  // counts as one. A base with one addition and a plan with two updates and one deletion give
  // "Import 4 records".
  const std::size_t total =
      changes.Updates.size() + changes.Deletions.size() + changes.Additions.size();
  // A BeforeRecords step alone is enough to go on, even with a total of 0.
  if (total == 0 && !base.BeforeRecords) co_return std::nullopt;
  if (!records) throw InvalidStateError(QStringLiteral("No journal loaded"));
  QString message = QStringLiteral("Import ") + QString::number(total) + QStringLiteral(" records");
  // Without a step of the importer's, the plain change set.
  QCoro::Task<Result<int>> write =
      base.BeforeRecords ? records->ApplyChangesAsync(std::move(changes), std::move(message),
                                                      std::move(base.BeforeRecords))
                         : records->ApplyChangesAsync(std::move(changes), std::move(message));
  const Result<int> result = co_await std::move(write);
  if (result.IsOk()) co_return std::nullopt;
  // Failures other than AddMany, including those of deletions, get the update wording.
  const bool adding = result.Error().Code == ErrorCode::RecordRepo::AddMany;
  co_return (adding ? QStringLiteral("Failed to add records: ")
                    : QStringLiteral("Failed to update record: ")) +
      result.Error().Message;
}

}  // namespace quintavel
