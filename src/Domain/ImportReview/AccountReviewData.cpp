#include "Domain/ImportReview/AccountReviewData.h"

#include <QLocale>
#include <QSet>
#include <utility>

#include "Common/Exceptions.h"
#include "Common/RecordText.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/AccountText.h"
#include "Domain/ImportReview/ImportReconciler.h"
#include "Domain/ImportReview/ImportReviewCalculator.h"
#include "Domain/ImportReview/ImportTagGenerator.h"

namespace quintavel {
namespace {

const QDate kMinDate(1, 1, 1);

bool InRange(const QDate& date, const std::optional<QDate>& from, const std::optional<QDate>& to) {
  return (!from || date >= *from) && (!to || date <= *to);
}

// Whether a posting of the record to the account carries one of the tags.
bool CarriesTag(const Record& record, const QString& account, const QSet<QString>& tags) {
  for (const Posting& posting : *record.Postings) {
    if (posting.ImportTag() && tags.contains(*posting.ImportTag()) &&
        IsReviewedAccount(posting.Account, account)) {
      return true;
    }
  }
  return false;
}

QString CountText(std::size_t count) { return QStringLiteral("[%1 items]").arg(count); }

QString DateText(const std::optional<QDate>& date) {
  return date ? date->toString(Qt::ISODate) : QString();
}

}  // namespace

std::shared_ptr<const RecordList> AccountReviewData::NoRecords() {
  return std::make_shared<const RecordList>();
}

AccountReviewData AccountReviewData::Build(QString account_path, List<BankRecord> bank_records,
                                           std::shared_ptr<const RecordList> records,
                                           std::optional<QDate> start_date,
                                           std::optional<QDate> end_date, int fuzzy_match_days) {
  if (!bank_records) bank_records = std::make_shared<const std::vector<BankRecord>>();
  if (!records) records = std::make_shared<const RecordList>();
  const std::optional<QDate> from = ImportReconciler::WidenStart(start_date, fuzzy_match_days);
  const std::optional<QDate> to = ImportReconciler::WidenEnd(end_date, fuzzy_match_days);

  QSet<QString> tags;
  if (from || to) {
    tags.reserve(static_cast<qsizetype>(bank_records->size()));
    for (const BankRecord& row : *bank_records) tags.insert(ImportTagGenerator::Generate(row));
  }
  std::vector<Record> kept;
  for (const Record& record : *records) {
    if (InRange(record.Date, from, to) ||
        (!tags.isEmpty() && CarriesTag(record, account_path, tags))) {
      kept.push_back(record);
    }
  }

  QDate balance_date = kMinDate;
  if (start_date) {
    balance_date = *start_date;
  } else if (!bank_records->empty()) {
    balance_date = bank_records->front().Date;
    for (const BankRecord& row : *bank_records) balance_date = std::min(balance_date, row.Date);
  }

  AccountReviewData data;
  data.StartingBalance =
      ImportReviewCalculator::ComputeStartingBalance(*records, account_path, balance_date);
  data.AccountPath = std::move(account_path);
  data.BankRecords = std::move(bank_records);
  data.OurRecords = kept.size() == records->size()
                        ? records
                        : std::make_shared<const RecordList>(std::move(kept));
  data.FilterStartDate = start_date;
  data.FilterEndDate = end_date;
  data.FuzzyMatchDays = fuzzy_match_days;
  data.AllOurRecords = std::move(records);
  return data;
}

AccountReviewData AccountReviewData::Build(QString account_path,
                                           std::vector<BankRecord> bank_records, RecordList records,
                                           std::optional<QDate> start_date,
                                           std::optional<QDate> end_date, int fuzzy_match_days) {
  return Build(std::move(account_path),
               std::make_shared<const std::vector<BankRecord>>(std::move(bank_records)),
               std::make_shared<const RecordList>(std::move(records)), start_date, end_date,
               fuzzy_match_days);
}

QString AccountReviewData::ToString() const {
  return RecordText(
      u"AccountReviewData",
      {{u"AccountPath", AccountPath},
       {u"BankRecords", CountText(BankRecords ? BankRecords->size() : 0)},
       {u"OurRecords", CountText(OurRecords ? OurRecords->size() : 0)},
       {u"StartingBalance", StartingBalance.ToString()},
       {u"FilterStartDate", DateText(FilterStartDate)},
       {u"FilterEndDate", DateText(FilterEndDate)},
       {u"FuzzyMatchDays", QString::number(FuzzyMatchDays)},
       {u"PreReconciledRows", PreReconciledRows && *PreReconciledRows
                                  ? CountText((*PreReconciledRows)->size())
                                  : QString()},
       {u"AllOurRecords", AllOurRecords ? CountText(AllOurRecords->size()) : QString()}});
}

ReconciledAccount AccountReviewData::Reconcile(int fuzzy_match_days) const {
  ReconciledAccount reconciled;
  reconciled.StartingBalance = StartingBalance;
  try {
    ReviewResult result = ImportReconciler::Reconcile(
        *BankRecords, *OurRecords, AccountPath, FilterStartDate, FilterEndDate, fuzzy_match_days);
    if (FilterStartDate) {
      QDate earliest = *FilterStartDate;
      for (const ReviewRow& row : result.Rows) {
        if (row.BankRecord && row.BankRecord->Date < earliest) earliest = row.BankRecord->Date;
      }
      if (earliest < *FilterStartDate) {
        reconciled.StartingBalance = ImportReviewCalculator::ComputeStartingBalance(
            RecordsForBalance(), AccountPath, earliest);
      }
    }
    reconciled.Rows = std::make_shared<const std::vector<ReviewRow>>(std::move(result.Rows));
  } catch (const std::exception& error) {
    reconciled.Error = ExceptionMessage(error);
    reconciled.Rows = std::make_shared<const std::vector<ReviewRow>>();
  }
  return reconciled;
}

}  // namespace quintavel
