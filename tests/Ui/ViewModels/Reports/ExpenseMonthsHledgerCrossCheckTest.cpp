// The income-versus-expense report's monthly expense per category agrees with
// `hledger bal -M -R` over the same journal: real postings only, one commodity, refunds, splits
// across groups, a budget allocation beside a purchase, a record before the range and one after.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "Support/WaitFor.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
#include "Ui/ViewModels/Reports/ReportScreenJournal.h"

namespace quintavel::testing {
namespace expense_months_hledger_cross_check_test {

// The dates sit on the edges of the range on purpose: January 31 and February 1 for the rent,
// March 31 for the card. A bound off by one day changes a monthly figure. The bracketed postings
// of the diner are virtual, so only its $50.40 purchase counts as an expense.
constexpr char kJournal[] =
    "2025-12-30 Before the range\n"
    "    Expenses:Food:Groceries    $999.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-01-05 Employer\n"
    "    Assets:Bank    $3000.00\n"
    "    Income:Salary\n"
    "\n"
    "2026-01-10 Grocer\n"
    "    Expenses:Food:Groceries    $200.15\n"
    "    Assets:Bank\n"
    "\n"
    "2026-01-31 Landlord\n"
    "    Expenses:Rent    $1,000.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-02-01 Landlord\n"
    "    Expenses:Rent    $1,000.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-02-03 Diner\n"
    "    Expenses:Food:Dining    $50.40\n"
    "    [Budget:Food:Dining]    $-50.40\n"
    "    [Assets:Envelope]    $50.40\n"
    "    Assets:Bank\n"
    "\n"
    "2026-02-14 Grocer refund\n"
    "    Assets:Bank    $12.05\n"
    "    Expenses:Food:Groceries\n"
    "\n"
    "2026-03-15 Hardware store\n"
    "    Expenses:Food:Groceries    $30.00\n"
    "    Expenses:Home:Tools    $70.25\n"
    "    Expenses:Home:Garden:Seeds    $4.75\n"
    "    Assets:Bank\n"
    "\n"
    "2026-03-31 Card\n"
    "    Expenses:Fees    $2.50\n"
    "    Liabilities:CreditCard:Visa\n"
    "\n"
    "2026-04-01 After the range\n"
    "    Expenses:Rent    $1,000.00\n"
    "    Assets:Bank\n";

using Months = std::map<QString, std::vector<Decimal>>;

// hledger's table: "account","2026-01",... with "0" or "$1,234.50" in each cell.
Months Hledger(const QString& path) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LC_ALL", "C.UTF-8");
  environment.remove("LEDGER_FILE");
  process.setProcessEnvironment(environment);
  // hledger's -e date is exclusive, so 2026-04-01 covers postings up to March 31, the inclusive
  // end given to the view model below. -N leaves out the total row, which would otherwise become
  // an extra entry in the map.
  process.start("hledger", {"-f", path, "bal", "-M", "-R", "-b", "2026-01-01", "-e", "2026-04-01",
                            "^Expenses", "-N", "-O", "csv"});
  EXPECT_TRUE(process.waitForFinished(-1));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  Months months;
  const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
  EXPECT_EQ(lines.value(0), R"("account","2026-01","2026-02","2026-03")");
  for (const QString& line : lines.mid(1)) {
    if (line.trimmed().isEmpty()) continue;
    // Splitting on the quoted separator keeps thousands commas inside their cell.
    // "Expenses:Rent","$1,000.00","$1,000.00","0" gives four fields, and the next line strips the
    // leftover quotes, dollar signs and commas, leaving 1000.00, 1000.00 and 0.
    QStringList fields = line.split(QStringLiteral("\",\""));
    for (QString& field : fields) field.remove(u'"').remove(u'$').remove(u',');
    std::vector<Decimal> amounts;
    for (const QString& field : fields.mid(1)) amounts.push_back(Decimal::Parse(field));
    months[fields[0]] = amounts;
  }
  return months;
}

TEST(ExpenseMonthsHledgerCrossCheckTest, MonthlyExpensesPerCategoryAgreeWithHledger) {
  QTemporaryDir folder;
  const QString path = folder.filePath("t.journal");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kJournal);
  file.close();
  const Months hledger = Hledger(path);
  // Six expense accounts have postings in the range. The count stops an empty or partial hledger
  // table from being compared at all.
  ASSERT_EQ(hledger.size(), 6u);

  ReportScreenJournal screen;
  ASSERT_TRUE(screen.Load(kJournal));
  IncomeExpenseViewModel vm(screen.Records(), screen.Accounts(), screen.Bus(), screen.Currency(),
                            screen.Clock());
  ReportScreenJournal::SetRange(*vm.FilterBar(), QDate(2026, 1, 1), QDate(2026, 3, 31));
  WaitFor(vm.LoadAsync());
  ASSERT_TRUE(WaitUntil([&] { return !vm.IsLoading(); }));
  // Every group open, so each category shows its own line.
  for (int i = 0; i < vm.ExpenseFlatRows()->Count(); ++i) {
    // The count is read again on each pass because opening a group inserts its categories below
    // it. Those have depth 1 and are passed over.
    PivotRowViewModel* line = vm.ExpenseFlatRows()->At(i);
    if (line->Depth() == 0 && !line->IsExpanded()) line->ToggleExpand();
  }
  Months ours;
  for (const PivotRowViewModel* line : vm.ExpenseFlatRows()->Typed()) {
    // Depth 1 leaves out the group sums. The labels lack the top account, so it is put back to
    // match hledger's names.
    if (line->Depth() == 1) ours["Expenses:" + line->Label()] = line->MonthlyAmounts();
  }
  // Map equality compares accounts as well as amounts. Groceries, for example, must be 200.15,
  // -12.05 and 30.00, with the refund as a negative month.
  EXPECT_EQ(ours, hledger);
}

}  // namespace expense_months_hledger_cross_check_test
}  // namespace quintavel::testing
