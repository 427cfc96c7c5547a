#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "Domain/ImportReview/AccountReviewData.h"
#include "Domain/ImportReview/ReviewFixtures.h"

// A two-account import review for the review page's tests and pictures: checking, with the
// bank's running balances, holds a row of every class, two matched days that start collapsed and
// a day whose rows the bank booked around another day's (a batch divider); savings, without
// running balances, a new row and a matched one.
namespace quintavel::testing::import_review {

using namespace review_fixtures;

inline const QString kSavings = QStringLiteral("Assets:Savings");

inline BankRecord BankRow(const QDate& date, const char* amount, const char* payee,
                          const char* balance, int order, const char* category = "") {
  BankRecord row =
      WithBalance(Bank(date, amount, QStringLiteral("b%1").arg(order), QString::fromUtf8(payee)),
                  balance, order);
  row.Category = QString::fromUtf8(category);
  return row;
}

inline Record Ours(const QDate& date, const char* amount, const char* payee,
                   const QString& account = kChecking,
                   ClearedStatus status = ClearedStatus::Cleared) {
  return Journal(date, amount, account, std::nullopt, status, QString::fromUtf8(payee));
}

inline AccountReviewData Reviewed(const QString& account, const char* starting,
                                  std::vector<ReviewRow> rows) {
  for (ReviewRow& row : rows) row.AccountPath = account;
  AccountReviewData data;
  data.AccountPath = account;
  data.StartingBalance = D(starting);
  data.FuzzyMatchDays = 3;
  data.PreReconciledRows = std::make_shared<const std::vector<ReviewRow>>(std::move(rows));
  return data;
}

inline std::vector<AccountReviewData> TwoAccounts() {
  using T = RecordMergeType;
  const QDate d1 = Day(2024, 3, 1);
  const QDate d2 = Day(2024, 3, 2);
  const QDate d5 = Day(2024, 3, 5);
  const QDate d6 = Day(2024, 3, 6);
  const QDate d7 = Day(2024, 3, 7);
  std::vector<ReviewRow> checking{
      Row(T::Matched, BankRow(d1, "1500.00", "Payroll", "2500.00", 1),
          Ours(d1, "1500.00", "Payroll")),
      Row(T::Matched, BankRow(d2, "-85.40", "Electric Co", "2414.60", 2),
          Ours(d2, "-85.40", "Electric Co")),
      Row(T::Conflict, BankRow(d5, "-42.50", "Fuel Stop", "2372.10", 3, "Transport"),
          Ours(d5, "-40.00", "Fuel Stop")),
      // Booked by the bank after the two rows of the 6th.
      Row(T::BankOnly, BankRow(d5, "-12.00", "Bakery", "2337.85", 6, "Groceries")),
      Row(T::BankOnly, BankRow(d6, "-7.25", "Coffee Cart", "2364.85", 4, "Dining")),
      Row(T::StatusChanged, BankRow(d6, "-15.00", "Bookshop", "2349.85", 5),
          Ours(d6, "-15.00", "Bookshop", kChecking, ClearedStatus::Uncleared)),
      Row(T::OursOnly, std::nullopt, Ours(d7, "-60.00", "Gym")),
  };
  std::vector<ReviewRow> savings{
      Row(T::BankOnly,
          Bank(Day(2024, 3, 3), "250.00", QStringLiteral("s1"), QStringLiteral("Transfer in"))),
      Row(T::Matched,
          Bank(Day(2024, 3, 8), "1.20", QStringLiteral("s2"), QStringLiteral("Interest")),
          Ours(Day(2024, 3, 8), "1.20", "Interest", kSavings)),
  };
  return {Reviewed(kChecking, "1000.00", std::move(checking)),
          Reviewed(kSavings, "500.00", std::move(savings))};
}

}  // namespace quintavel::testing::import_review
