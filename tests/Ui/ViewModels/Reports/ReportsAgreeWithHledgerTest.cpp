// Every report's figures agree with the hledger command beside them, over one journal of two
// currencies (USD, EUR), a share priced by directives (AAPL), a commodity without a price
// (VACHR), a share sale at a loss and an asset account a little overdrawn. Amounts without a
// price are left out of every figure and named by every report alike.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "Support/WaitFor.h"
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
#include "Ui/ViewModels/Reports/NetWorthReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportScreenJournal.h"
#include "Ui/ViewModels/Reports/SpendingBreakdownViewModel.h"
#include "Ui/ViewModels/Reports/SpendingTrendsViewModel.h"

namespace quintavel::testing {
namespace reports_agree_with_hledger_test {

// Directives for hledger's side. PricesOf repeats them for the reports, so a change here must be
// made there too. The closing blank line separates them from the records that follow in the file.
constexpr char kPrices[] =
    "P 2026-01-01 EUR 1.10 USD\n"
    "P 2026-02-01 EUR 1.20 USD\n"
    "P 2026-01-01 AAPL 100.00 USD\n"
    "P 2026-02-15 AAPL 80.00 USD\n"
    "\n";

// Worked by hand, with prices: January ends with 3880 USD in checking, 450 EUR at 1.10 (495) and
// 10 AAPL at 100 (1000), so assets are 5375. February ends with 3280 USD, 410 EUR at 1.20 (492), 5
// AAPL at 80 (400) and -0.02 petty cash, so assets are 4171.98. The card debt is 60 in both
// months.
constexpr char kRecords[] =
    "2026-01-01 Opening\n"
    "    Assets:Euro  500.00 EUR\n"
    "    Assets:Checking  2000.00 USD\n"
    "    Equity:Opening\n"
    "\n"
    "2026-01-05 Employer\n"
    "    Assets:Checking  3000.00 USD\n"
    "    Income:Salary  -3000.00 USD\n"
    "\n"
    "2026-01-10 Cafe Paris\n"
    "    Expenses:Food:Dining  50.00 EUR\n"
    "    Assets:Euro  -50.00 EUR\n"
    "\n"
    "2026-01-12 Grocer\n"
    "    Expenses:Food:Groceries  120.00 USD\n"
    "    Assets:Checking  -120.00 USD\n"
    "\n"
    "2026-01-15 Broker\n"
    "    Assets:Brokerage  10 AAPL @ 100.00 USD\n"
    "    Assets:Checking  -1000.00 USD\n"
    "\n"
    "2026-01-20 Employer\n"
    "    Assets:Vacation  8 VACHR\n"
    "    Income:Vacation  -8 VACHR\n"
    "\n"
    "2026-01-25 Grocer\n"
    "    Expenses:Food:Groceries  60.00 USD\n"
    "    Liabilities:Card  -60.00 USD\n"
    "\n"
    "2026-02-03 Landlord\n"
    "    Expenses:Housing:Rent  900.00 USD\n"
    "    Assets:Checking  -900.00 USD\n"
    "\n"
    "2026-02-10 Bistro\n"
    "    Expenses:Food:Dining  40.00 EUR\n"
    "    Assets:Euro  -40.00 EUR\n"
    "\n"
    // Five shares bought at 100 sold for 60 each: the loss is a positive income posting.
    "2026-02-20 Broker\n"
    "    Assets:Checking  300.00 USD\n"
    "    Assets:Brokerage  -5 AAPL @ 100.00 USD\n"
    "    Income:Gains  200.00 USD\n"
    "\n"
    "2026-02-25 Time off\n"
    "    Expenses:Leave  2 VACHR\n"
    "    Assets:Vacation  -2 VACHR\n"
    "\n"
    "2026-02-26 Bank\n"
    "    Expenses:Fees  0.02 USD\n"
    "    Assets:Petty  -0.02 USD\n";

// Both days are included in the reports' range. Hledger's end date is exclusive, which is why its
// command uses 2026-03-01; the two periods must be changed together.
const QDate kStart(2026, 1, 1);
const QDate kEnd(2026, 2, 28);

// The same four prices as kPrices, handed to the reports through the price repository. Rates are
// parsed from text so that they stay exact decimals and can be compared for equality.
std::vector<Price> PricesOf() {
  const auto rate = [](const char16_t* text) { return Decimal::Parse(text); };
  return {{QDate(2026, 1, 1), "EUR", "USD", rate(u"1.10")},
          {QDate(2026, 2, 1), "EUR", "USD", rate(u"1.20")},
          {QDate(2026, 1, 1), "AAPL", "USD", rate(u"100")},
          {QDate(2026, 2, 15), "AAPL", "USD", rate(u"80")}};
}

// One figure of a report and where hledger prints it: the USD part of the cell in `column` of
// the `occurrence`-th row (from 1) whose first field is `row`.
struct Figure {
  // Label shown when the comparison fails.
  const char* What;
  Decimal Ours;
  // Only the report's own arguments; Hledger adds the file, the period and the csv format.
  QStringList Command;
  QString Row;
  // Needed because a statement repeats its row names: in "bs" the first "total" closes the assets
  // and the second the liabilities.
  int Occurrence;
  // Field 0 is the row's name, so 1 is the first amount: January in a monthly report, or the whole
  // period without -M.
  int Column;
};

// Feeds one journal to two readers, the report view models and the hledger program, and compares
// their figures. A test calls Load first, then Run on its report, then ExpectAgree, which looks
// each figure up through Cell and Hledger. GoogleTest builds a fresh fixture for each test, so the
// folder, the loaded journal and the cached outputs are not shared between tests.
class ReportsAgreeWithHledgerTest : public ::testing::Test {
 protected:
  // Writes the journal (with or without its prices) for hledger and loads it for the reports.
  void Load(bool priced) {
    const QByteArray text = QByteArray(priced ? kPrices : "") + kRecords;
    path_ = folder_.filePath(priced ? "priced.journal" : "plain.journal");
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing writes out buffered text before hledger opens the file.
    file.close();
    // The reports take prices from this list. Without it the list stays empty, matching a journal
    // file that has no directives.
    if (priced) screen_.Prices().Listed = PricesOf();
    ASSERT_TRUE(screen_.Load(text));
  }

  // Works for a view model that has FilterBar, LoadAsync, IsLoading and ErrorMessage. It returns
  // void because the ASSERT macros need that.
  template <class Report>
  void Run(Report& report) {
    ReportScreenJournal::SetRange(*report.FilterBar(), kStart, kEnd);
    WaitFor(report.LoadAsync());
    // Setting the range already starts loads of its own, so finishing the awaited one is not
    // enough: figures are read only once the report is idle.
    ASSERT_TRUE(WaitUntil([&] { return !report.IsLoading(); }));
    ASSERT_TRUE(report.ErrorMessage().isEmpty()) << report.ErrorMessage().toStdString();
  }

  // hledger's csv lines for `command` over the journal, each split into its fields.
  std::vector<QStringList> Hledger(const QStringList& command) {
    // Several figures come from one command, so its output is kept and the program runs once for
    // it. The key leaves out the journal path, which holds as long as a test loads a single
    // journal.
    auto found = outputs_.find(command);
    if (found != outputs_.end()) return found->second;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed UTF-8 locale keeps hledger's text handling independent of the machine's settings.
    environment.insert("LC_ALL", "C.UTF-8");
    // This variable names the user's default journal; the test's own file is given with -f.
    environment.remove("LEDGER_FILE");
    process.setProcessEnvironment(environment);
    // Arguments go as a list without a shell, so a path containing spaces needs no quoting.
    process.start("hledger", QStringList{"-f", path_} + command +
                                 QStringList{"-b", "2026-01-01", "-e", "2026-03-01", "-O", "csv"});
    // -1 waits without a time limit. The result is also false when the program could not be
    // started, so hledger has to be on the PATH.
    EXPECT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::vector<QStringList> lines;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
      if (line.trimmed().isEmpty()) continue;
      // Cuts the outer quotes, then splits on the quote-comma-quote between fields. A comma inside
      // a cell survives: "total","4171.98 USD, 6 VACHR" becomes two fields, not three.
      QStringList fields = line.mid(1, line.size() - 2).split(QStringLiteral("\",\""));
      lines.push_back(fields);
    }
    outputs_[command] = lines;
    return lines;
  }

  // The USD part of a cell ("4171.98 USD, 6 VACHR" -> 4171.98; "0" or no USD part -> 0).
  Decimal Cell(const Figure& figure) {
    int seen = 0;
    for (const QStringList& fields : Hledger(figure.Command)) {
      // The count goes up only on rows whose name matches, since || stops at the first true side.
      // For occurrence 2 the first match makes seen 1 and is skipped; the second is read.
      if (fields.value(0) != figure.Row || ++seen != figure.Occurrence) continue;
      // Commodities are separated by a comma and a space, so a thousands comma inside a number
      // does not split it.
      for (QString part : fields.value(figure.Column).split(QStringLiteral(", "))) {
        if (part.endsWith(QStringLiteral(" USD"))) {
          // Removes the four characters of " USD", leaving the number.
          part.chop(4);
          return Decimal::Parse(part.remove(u','));
        }
      }
      // The row exists but holds no dollars, which counts as zero.
      return Decimal();
    }
    // A missing row fails the test by itself; otherwise a report figure of zero would seem to
    // agree.
    ADD_FAILURE() << figure.What << ": no row " << figure.Row.toStdString();
    return Decimal();
  }

  void ExpectAgree(const std::vector<Figure>& figures) {
    for (const Figure& figure : figures) {
      // EXPECT lets the loop go on, so one run shows all the figures that differ.
      EXPECT_EQ(figure.Ours, Cell(figure))
          << figure.What << " against hledger " << figure.Command.join(u' ').toStdString();
    }
  }

  QTemporaryDir folder_;
  QString path_;
  ReportScreenJournal screen_;
  std::map<QStringList, std::vector<QStringList>> outputs_;
};

// Balances are valued at each month's end, and -H carries in what was there before the period. The
// same euros can thus change value from one month to the next without a posting.
const QStringList kBalanceSheet{"bs", "-M", "-H", "--value=end,USD"};
// Flows are valued on each posting's own day: dining is 50 EUR at 1.10 plus 40 EUR at 1.20, or 103
// USD. Valuing them at the period's end would give 108.
const QStringList kIncomeStatementMonths{"is", "-M", "--value=then,USD"};
const QStringList kIncomeStatement{"is", "--value=then,USD"};
const QStringList kExpenses{"bal", "Expenses", "--value=then,USD"};
const QStringList kExpenseMonths{"bal", "-M", "Expenses", "--value=then,USD"};
// Vacation hours are the only commodity in kRecords that kPrices cannot turn into dollars.
const QStringList kVacationOnly{"VACHR"};

std::vector<NetWorthSnapshotViewModel*> OldestFirst(NetWorthReportViewModel& report) {
  // The history comes newest first; reversing this local vector lines index 0 up with hledger's
  // first month column.
  std::vector<NetWorthSnapshotViewModel*> months = report.History().Typed();
  std::reverse(months.begin(), months.end());
  return months;
}

TEST_F(ReportsAgreeWithHledgerTest, NetWorthValuesEachMonthEndAndSidesFollowTheAccountType) {
  Load(true);
  NetWorthReportViewModel report(screen_.Records(), screen_.Accounts(), screen_.Currency(), nullptr,
                                 screen_.Bus(), screen_.Clock());
  Run(report);
  const std::vector<NetWorthSnapshotViewModel*> months = OldestFirst(report);
  // Stops the test before months[1] is read if a month is missing.
  ASSERT_EQ(months.size(), 2u);
  ExpectAgree({
      {"January assets", months[0]->Assets(), kBalanceSheet, "total", 1, 1},
      {"February assets", months[1]->Assets(), kBalanceSheet, "total", 1, 2},
      {"January debts", months[0]->Debts(), kBalanceSheet, "total", 2, 1},
      {"February debts", months[1]->Debts(), kBalanceSheet, "total", 2, 2},
      {"January net worth", months[0]->NetWorth(), kBalanceSheet, "Net:", 1, 1},
      {"February net worth", months[1]->NetWorth(), kBalanceSheet, "Net:", 1, 2},
  });
  EXPECT_EQ(report.UnpricedCommodities(), kVacationOnly);
}

TEST_F(ReportsAgreeWithHledgerTest, NetWorthWithoutPricesAddsUpTheReportCurrencyByAccountType) {
  Load(false);
  NetWorthReportViewModel report(screen_.Records(), screen_.Accounts(), screen_.Currency(), nullptr,
                                 screen_.Bus(), screen_.Clock());
  Run(report);
  const std::vector<NetWorthSnapshotViewModel*> months = OldestFirst(report);
  ASSERT_EQ(months.size(), 2u);
  const QStringList plain{"bs", "-M", "-H"};
  // The overdrawn petty cash (-0.02) lowers the assets; it is no debt.
  ExpectAgree({
      {"January assets", months[0]->Assets(), plain, "total", 1, 1},
      {"February assets", months[1]->Assets(), plain, "total", 1, 2},
      {"February debts", months[1]->Debts(), plain, "total", 2, 2},
      {"February net worth", months[1]->NetWorth(), plain, "Net:", 1, 2},
  });
  EXPECT_EQ(report.UnpricedCommodities(), (QStringList{"AAPL", "EUR", "VACHR"}));
}

TEST_F(ReportsAgreeWithHledgerTest, SpendingBreakdownValuesEachExpenseOnItsDay) {
  Load(true);
  SpendingBreakdownViewModel report(screen_.Records(), screen_.Accounts(), screen_.Bus(),
                                    screen_.Currency(), screen_.Clock());
  Run(report);
  std::map<QString, Decimal> rows;
  for (const CategorySpendingViewModel& row : report.Categories().Rows()) {
    // Category names lack the "Expenses:" root that hledger prints. A category absent from the
    // report would read as zero below and so differ from hledger's row.
    rows[row.CategoryName] = row.Amount;
  }
  // Leave was taken in hours, which have no price: it has no row.
  EXPECT_EQ(rows.count("Leave"), 0u);
  ExpectAgree({
      {"Dining", rows["Food:Dining"], kExpenses, "Expenses:Food:Dining", 1, 1},
      {"Groceries", rows["Food:Groceries"], kExpenses, "Expenses:Food:Groceries", 1, 1},
      {"Rent", rows["Housing:Rent"], kExpenses, "Expenses:Housing:Rent", 1, 1},
      {"Fees", rows["Fees"], kExpenses, "Expenses:Fees", 1, 1},
      {"total", report.TotalSpending(), kExpenses, "total", 1, 1},
  });
  EXPECT_EQ(report.UnpricedCommodities(), kVacationOnly);
  EXPECT_EQ(report.MissingPricesText(),
            "Missing price for: VACHR. Fetch prices or add them manually.");
}

// January is 55 dining + 180 groceries = 235, February 48 + 900 + 0.02 = 948.02, and together
// 1183.02. The total is checked against the command without -M, so the months and the whole period
// are verified separately.
TEST_F(ReportsAgreeWithHledgerTest, SpendingTrendsValueEachMonth) {
  Load(true);
  SpendingTrendsViewModel report(screen_.Records(), screen_.Accounts(), screen_.Currency(),
                                 screen_.Clock());
  Run(report);
  const std::vector<SpendingTrendRowViewModel>& rows = report.TrendRows().Rows();
  ASSERT_EQ(rows.size(), 2u);
  ExpectAgree({
      {"January", rows[0].TotalSpending, kExpenseMonths, "total", 1, 1},
      {"February", rows[1].TotalSpending, kExpenseMonths, "total", 1, 2},
      {"total", report.TotalSpending(), kExpenses, "total", 1, 1},
  });
  EXPECT_EQ(report.UnpricedCommodities(), kVacationOnly);
}

// The 200 loss is February's only income posting, so that month's income is -200 and the total
// 3000 - 200 = 2800, rather than the loss adding to expenses. Net is 2800 - 1183.02 = 1616.98.
TEST_F(ReportsAgreeWithHledgerTest, IncomeVersusExpenseCountsTheLossAgainstIncome) {
  Load(true);
  IncomeExpenseViewModel report(screen_.Records(), screen_.Accounts(), screen_.Bus(),
                                screen_.Currency(), screen_.Clock());
  Run(report);
  const std::vector<Decimal>& income = report.IncomeTotalRow()->MonthlyAmounts();
  const std::vector<Decimal>& expenses = report.ExpenseTotalRow()->MonthlyAmounts();
  // Both vectors need one entry per month before they are indexed.
  ASSERT_EQ(income.size(), 2u);
  ASSERT_EQ(expenses.size(), 2u);
  ExpectAgree({
      {"January income", income[0], kIncomeStatementMonths, "total", 1, 1},
      {"February income", income[1], kIncomeStatementMonths, "total", 1, 2},
      {"January expenses", expenses[0], kIncomeStatementMonths, "total", 2, 1},
      {"February expenses", expenses[1], kIncomeStatementMonths, "total", 2, 2},
      {"total income", report.TotalIncome(), kIncomeStatement, "total", 1, 1},
      {"total expenses", report.TotalExpenses(), kIncomeStatement, "total", 2, 1},
      {"net", report.Net(), kIncomeStatement, "Net:", 1, 1},
  });
  EXPECT_EQ(report.UnpricedCommodities(), kVacationOnly);
}

TEST_F(ReportsAgreeWithHledgerTest, CashFlowCountsTheLossAgainstIncome) {
  Load(true);
  CashFlowViewModel report(screen_.Records(), screen_.Accounts(), screen_.Currency(),
                           screen_.Clock());
  Run(report);
  ExpectAgree({
      {"income", report.TotalIncome(), kIncomeStatement, "total", 1, 1},
      {"expenses", report.TotalExpenses(), kIncomeStatement, "total", 2, 1},
      {"net", report.Net(), kIncomeStatement, "Net:", 1, 1},
  });
  EXPECT_EQ(report.UnpricedCommodities(), kVacationOnly);
  // The broker's loss has no width to draw: only the employer feeds the diagram.
  QStringList sources;
  for (const SankeyNode& node : report.SankeyNodes()) {
    if (node.Column == 0) sources.append(node.Label);
  }
  // The employer appears once although it has two records: the vacation hours have no price and
  // add no source.
  EXPECT_EQ(sources, QStringList{"Employer"});
}

// Spending is 180 in January and 900.02 in February, because the euro meals drop out; income stays
// 2800, being all in dollars.
TEST_F(ReportsAgreeWithHledgerTest, WithoutPricesFlowsAddUpTheReportCurrencyAlone) {
  Load(false);
  SpendingTrendsViewModel trends(screen_.Records(), screen_.Accounts(), screen_.Currency(),
                                 screen_.Clock());
  Run(trends);
  IncomeExpenseViewModel income_expense(screen_.Records(), screen_.Accounts(), screen_.Bus(),
                                        screen_.Currency(), screen_.Clock());
  Run(income_expense);
  const std::vector<SpendingTrendRowViewModel>& rows = trends.TrendRows().Rows();
  ASSERT_EQ(rows.size(), 2u);
  const QStringList months{"bal", "-M", "Expenses"};
  const QStringList statement{"is"};
  ExpectAgree({
      {"January spending", rows[0].TotalSpending, months, "total", 1, 1},
      {"February spending", rows[1].TotalSpending, months, "total", 1, 2},
      {"income", income_expense.TotalIncome(), statement, "total", 1, 1},
      {"expenses", income_expense.TotalExpenses(), statement, "total", 2, 1},
  });
  // AAPL is not listed here, unlike in the net worth test: shares touch only an asset account, and
  // these reports look at income and expenses. The comparison also fixes the order of the names.
  const QStringList unpriced{"EUR", "VACHR"};
  EXPECT_EQ(trends.UnpricedCommodities(), unpriced);
  EXPECT_EQ(income_expense.UnpricedCommodities(), unpriced);
}

}  // namespace reports_agree_with_hledger_test
}  // namespace quintavel::testing
