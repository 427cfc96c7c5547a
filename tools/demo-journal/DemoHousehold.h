#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace demo {

// One posting line: the account and its amount text, with an optional unit price text.
struct PostingLine {
  QString Account;
  QString Amount;
  QString Price;
};

// One dated item of a year file: a transaction, or a block of price directives.
struct JournalItem {
  QDate Date;
  bool IsPrices = false;
  // Transactions: the header's payee, memo and comment (tags).
  QString Payee;
  QString Memo;
  QString Comment;
  std::vector<PostingLine> Postings;
  // Price blocks: the "P ..." lines.
  QStringList PriceLines;
};

// Two years of the Rivera household's money: two salaries, rent, groceries and the other bills,
// a Visa card paid off every month, savings with interest, a brokerage account that buys and
// sells two funds, a euro account for holidays abroad, a budget allocation for every category
// every month, and month-end prices. Deterministic: the same year gives the same journal.
class Household {
 public:
  // Covers `year` - 1 and `year`.
  explicit Household(int year);

  int FirstYear() const { return first_year_; }
  int LastYear() const { return first_year_ + 1; }

  // The texts of the journal folder's files as they stand after every item dated up to and
  // including `cutoff`.
  QString MainJournal(const QDate& cutoff) const;
  QString AccountsJournal() const;
  // The year file of `year` up to `cutoff`; empty when the year has not begun by then.
  QString YearJournal(int year, const QDate& cutoff) const;
  // How many transactions are dated after `from` and up to `to`.
  int CountTransactions(const QDate& from, const QDate& to) const;

 private:
  struct Category {
    QString Name;  // "Food:Groceries"
    std::int64_t MonthlyCents;
  };

  void Generate();
  void GenerateMonth(int year, int month);
  void AddAllocations(const QDate& first_day, std::int64_t assignable_cents);
  void AddTransaction(const QDate& date, QString payee, QString memo,
                      std::vector<PostingLine> postings, QString comment = {});
  // A purchase on the card or from checking; keeps the card's balance.
  void Spend(const QDate& date, const QString& payee, const QString& category, std::int64_t cents,
             bool on_card, QString memo = {}, QString comment = {});
  void AddIncome(const QDate& date, const QString& payee, const QString& memo,
                 const QString& income_account, std::int64_t cents);
  void Buy(const QDate& date, const QString& fund, std::int64_t budget_cents);
  void Sell(const QDate& date, const QString& fund, std::int64_t units);
  void SpendEuros(const QDate& date, const QString& payee, std::int64_t euro_cents,
                  const QString& trip);
  void BuyEuros(const QDate& date, std::int64_t euro_cents);

  // Deterministic pseudo-random numbers.
  std::uint64_t Next();
  std::int64_t Between(std::int64_t low, std::int64_t high);
  bool Chance(int percent);

  std::int64_t FundPrice(const QString& fund, const QDate& date);
  std::int64_t EuroRate(const QDate& date) const;  // dollars per euro, 4 decimals
  std::vector<Category> CategoriesFor(int year, int month) const;
  QString RenderItem(const JournalItem& item) const;

  int first_year_;
  std::uint64_t state_;
  std::vector<JournalItem> items_;

  // Running balances, in cents (units for funds).
  std::int64_t checking_ = 0;
  std::int64_t savings_ = 0;
  std::int64_t card_owed_ = 0;
  std::int64_t euros_ = 0;
  std::int64_t wrld_units_ = 0;
  std::int64_t bond_units_ = 0;
  // What the budget could hand out next month: income and sales, less money moved into the
  // brokerage account.
  std::int64_t assignable_next_ = 0;
  // Month-end fund prices (cents) and euro rates (1/10000 dollar), by month index from the first
  // month.
  std::vector<std::int64_t> wrld_prices_;
  std::vector<std::int64_t> bond_prices_;
  std::vector<std::int64_t> euro_rates_;
};

// Amount texts in the journal's written form.
QString Dollars(std::int64_t cents);
QString Euros(std::int64_t cents);
QString Units(std::int64_t units, const QString& fund);
QString Rate(std::int64_t ten_thousandths);

}  // namespace demo
