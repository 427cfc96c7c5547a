#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Contracts/IRecordRepo.h"
#include "Application/Services/ImportReviewChanges.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"

namespace quintavel {

class ICurrencyFormatter;
class RecordList;

// What an importer writes with a review's rows, in the same journal operation: the review's
// changes land only together with it. `BeforeRecords` runs first inside the write (declarations).
//
// The record lists have no default member initializer, which would need the record type wherever
// this header is read.
struct ImportReviewBase {
  std::vector<Record> Additions;
  std::vector<std::pair<Record, Record>> Updates;
  IRecordRepo::InTurnStep BeforeRecords{};
};

// What applying a review asks of the journal it is written to: the records near a day (the
// candidates a new bank row may be the other side of), the commodity each reviewed account is
// written in, and how the journal writes a commodity. Each is worked out once, when first asked.
class ImportReviewJournal final {
 public:
  // How far from a day a transfer's other side may be dated.
  static constexpr int kNearbyDays = 3;

  // `records` may be null: a journal with no records.
  ImportReviewJournal(std::shared_ptr<const RecordList> records,
                      const QStringList& reviewed_accounts);
  ImportReviewJournal(const ImportReviewJournal&) = delete;
  ImportReviewJournal& operator=(const ImportReviewJournal&) = delete;

  // The records dated within kNearbyDays of `date`, in journal order by day.
  std::vector<Record> Nearby(const QDate& date);
  // The commodity `account`'s amounts are mostly written in (any case of its name), or none.
  std::optional<QString> AccountCommodity(const QString& account) const;
  // ImportReviewChangeBuilder::StyleExample, kept for each commodity asked about.
  std::optional<Posting> StyleOf(const QString& commodity);

  // Options for ImportReviewChangeBuilder::Build that ask this journal, which must outlive them.
  ImportReviewChangeBuilder::Options OptionsFor(QString symbol, const ICurrencyFormatter* formatter,
                                                bool match_transfers);

  // Writes `planned` after the importer's `base`, as one journal operation ("Import N records"),
  // unless there is nothing to write; answers the failure in the user's words, or none. Throws
  // when there is something to write and no `records` to write it to.
  static QCoro::Task<std::optional<QString>> WriteAsync(std::shared_ptr<IRecordRepo> records,
                                                        ImportReviewChanges planned,
                                                        ImportReviewBase base);

 private:
  std::shared_ptr<const RecordList> records_;
  QHash<QString, QString> account_commodities_;
  std::optional<QHash<qint64, std::vector<const Record*>>> by_day_;
  QHash<QString, std::optional<Posting>> styles_;
};

}  // namespace quintavel
