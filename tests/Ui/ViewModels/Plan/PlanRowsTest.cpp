/*
 * Builds plan rows, groups and the exposure panel without a plan behind them and checks what they
 * store, show and announce. Typed amounts are read in Qt's default locale, and amounts with a
 * currency symbol go through the formatter that CurrencyFormatConverter holds statically. Both are
 * shared by the whole process, so a test that changes one puts it back or resets it before the
 * next test runs. Signal spies and listeners are attached before the step they watch, since they
 * record only what comes after.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

#include "Application/Services/CurrencyFormatter.h"
#include "Support/WaitFor.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Plan/CategoryGroupViewModel.h"
#include "Ui/ViewModels/Plan/CategoryRowViewModel.h"
#include "Ui/ViewModels/Plan/CurrencyExposureViewModel.h"
#include "Ui/ViewModels/Plan/PlanAmountText.h"
#include "Ui/ViewModels/Plan/UncategorizedRowViewModel.h"

namespace quintavel::testing {
namespace plan_rows_test {

using ::testing::ElementsAre;

// Amounts in the tests are spelled with a decimal point, even while a German default locale is in
// force.
Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// Holds a default locale for one scope. The end of the scope sets the C locale, not the one that
// was in force before, so after an inner scope ends the outer one's locale does not come back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedLocale() { QLocale::setDefault(QLocale::c()); }
};

// ---- the amount box ----

struct AmountCase {
  // Written for D, with a decimal point, and taken as dollars.
  const char* stored;  // the row's assignment before
  // UTF-8 text in the number format of the locale under test.
  const char* typed;
  // The assignment after; nullptr: unchanged, and nothing announced as a change.
  const char* after;
};

// Types each text into a row of its own, so the signal counts start at zero for every case. A null
// `after` means the text was refused or equals the stored value; the row looks the same from
// outside in both situations.
void CheckAmountBox(const QLocale& locale, const std::vector<AmountCase>& cases) {
  ScopedLocale scoped(locale);
  for (const AmountCase& c : cases) {
    CategoryRowViewModel row(nullptr);
    // Seeds the row without going through the text box, so the starting value does not depend on
    // the parsing under test.
    row.SetBudgetedWithoutNotify(Money(D(c.stored), "USD"));
    QSignalSpy changed(&row, &CategoryRowViewModel::budgetedChanged);
    QSignalSpy text(&row, &CategoryRowViewModel::budgetedAmountChanged);
    row.SetBudgetedAmount(QString::fromUtf8(c.typed));
    const std::string label = locale.name().toStdString() + " \"" + c.typed + "\"";
    if (c.after) {
      EXPECT_EQ(row.Budgeted(), Money(D(c.after), "USD")) << label;
      // Exactly one signal: a second one for the same edit would fail here.
      EXPECT_EQ(changed.count(), 1) << label;
    } else {
      EXPECT_EQ(row.Budgeted(), Money(D(c.stored), "USD")) << label;
      EXPECT_EQ(changed.count(), 0) << label;
    }
    // The box is told to show the formatted text again in every case.
    EXPECT_GE(text.count(), 1) << label;
  }
}

// Covers three outcomes. "1,000" is read as the stored 1000 and so changes nothing; "25-" and
// "(50)" are accepted as ways to write a negative; "12,34" is refused because its comma does not
// part a group of three digits. An empty box means zero, while a sign given twice, as in "(-5)",
// is refused.
TEST(PlanAmountBoxTest, ReadsTheUsersNumberFormatUnitedStates) {
  CheckAmountBox(QLocale(QLocale::English, QLocale::UnitedStates),
                 {
                     {"1000", "1,000", nullptr},
                     {"1000", "1,000.00", nullptr},
                     {"0", "-25", "-25"},
                     {"0", "25-", "-25"},
                     {"0", " 12.5 ", "12.5"},
                     {"0", "(50)", "-50"},
                     {"0", "$50", "50"},
                     {"0", "1,234.5", "1234.5"},
                     {"10", "", "0"},
                     {"10", "abc", nullptr},
                     {"10", "1e3", nullptr},
                     {"10", "EUR 5", nullptr},
                     {"10", "12,34", nullptr},
                     {"10", "--5", nullptr},
                     {"10", "(-5)", nullptr},
                     {"10", "99999999999999999999999999999999", nullptr},
                 });
}

// The marks swap roles here: "1.234,5" is 1234.5. The expected values keep the decimal point
// because they go through D.
TEST(PlanAmountBoxTest, ReadsTheUsersNumberFormatGermany) {
  CheckAmountBox(QLocale(QLocale::German, QLocale::Germany),
                 {
                     {"1000", "1.000", nullptr},
                     {"1000", "1.000,00", nullptr},
                     {"0", "-25", "-25"},
                     {"0", "25-", "-25"},
                     {"0", " 12,5 ", "12.5"},
                     {"0", "1.234,5", "1234.5"},
                     // A point where a comma belongs is refused, not read as 125.
                     {"10", "12.5", nullptr},
                 });
}

TEST(PlanAmountBoxTest, ShowsTwoDecimalsAndLeavesMorePreciseAmountsUntouched) {
  ScopedLocale scoped(QLocale(QLocale::English, QLocale::UnitedStates));
  CategoryRowViewModel row(nullptr);
  row.SetBudgetedWithoutNotify(Money(D("1234.555"), "USD"));
  EXPECT_EQ(row.BudgetedAmount(), "1,234.56");
  // Leaving the box as it shows writes nothing: the stored amount stays exact.
  row.SetBudgetedAmount("1,234.56");
  // The box showed 1,234.56, so typing that same text back must not replace 1234.555 with the
  // rounded amount.
  EXPECT_EQ(row.Budgeted().Amount, D("1234.555"));
  row.SetBudgetedWithoutNotify(Money(D("-5"), "USD"));
  EXPECT_EQ(row.BudgetedAmount(), "-5.00");
  // The row already exists when the locale changes, so its text has to follow the default locale
  // of the moment and not the one it was built under.
  ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  row.SetBudgetedWithoutNotify(Money(D("1234.5"), "USD"));
  EXPECT_EQ(row.BudgetedAmount(), "1.234,50");
}

// The stored amount of 3 EUR gives the row its commodity; the bare "7" typed afterwards therefore
// becomes 7 EUR and not 7 USD.
TEST(PlanAmountBoxTest, ATypedAmountTakesTheRowsCommodityElseThePlanCurrency) {
  ScopedLocale scoped(QLocale(QLocale::English, QLocale::UnitedStates));
  CategoryRowViewModel row(nullptr);
  EXPECT_EQ(row.BudgetedCurrency(), "USD");  // no commodity, no plan
  row.SetBudgetedWithoutNotify(Money(D("3"), "EUR"));
  row.SetBudgetedAmount("7");
  EXPECT_EQ(row.Budgeted(), Money(D("7"), "EUR"));
}

// ---- rows and groups ----

TEST(PlanRowsTest, GroupTotalsKeepCommoditiesApart) {
  // The formatter is shared by all rows, so the one found here is put back at the end of the test.
  const auto saved = CurrencyFormatConverter::Formatter();
  CurrencyFormatConverter::SetFormatter(std::make_shared<CurrencyFormatter>(
      CurrencyConfig{QStringLiteral("$"), SymbolPosition::Before}));
  CategoryGroupViewModel group(nullptr, "Mixed");
  auto* dollars = new CategoryRowViewModel(nullptr);
  dollars->SetBudgetedWithoutNotify(Money(D("10"), "USD"));
  auto* euros = new CategoryRowViewModel(nullptr);
  euros->SetBudgetedWithoutNotify(Money(D("5"), "EUR"));
  auto* more = new CategoryRowViewModel(nullptr);
  more->SetBudgetedWithoutNotify(Money(D("2.5"), "USD"));
  group.Categories().Append(dollars);
  group.Categories().Append(euros);
  group.Categories().Append(more);
  // The third row's 2.5 USD joins the first row's 10 USD although the euro row stands between
  // them, and the totals come in the order their commodities first appear.
  EXPECT_THAT(group.TotalsBudgeted(), ElementsAre(Money(D("12.5"), "USD"), Money(D("5"), "EUR")));
  // The configured symbol stands for USD only; another commodity is written after its amount by
  // name.
  EXPECT_EQ(group.TotalBudgetedText(), "$12.50 + 5.00 EUR");
  // Nothing yet: zero in the default currency.
  EXPECT_THAT(group.TotalsActivity(), ElementsAre(Money(D("0"), "USD")));
  CurrencyFormatConverter::SetFormatter(saved);
}

// The totals are derived from the rows, so both adding and removing a row must announce them. The
// lists are matched exactly, which fixes the order and rules out further announcements.
TEST(PlanRowsTest, ChangingTheCategoriesAnnouncesAllThreeTotals) {
  CategoryGroupViewModel group(nullptr, "Food");
  QStringList announced;
  QObject::connect(&group, &ViewModelBase::PropertyChanged,
                   [&announced](const QString& name) { announced.append(name); });
  auto* row = new CategoryRowViewModel(nullptr);
  group.Categories().Append(row);
  EXPECT_THAT(announced, ElementsAre("TotalActivity", "TotalBudgeted", "TotalAvailable"));
  // Cleared so that the second check sees only what the removal announced.
  announced.clear();
  group.Categories().Remove(row);
  EXPECT_THAT(announced, ElementsAre("TotalActivity", "TotalBudgeted", "TotalAvailable"));
}

// Switching to editing takes a copy of the name. Later changes to the name leave that copy alone,
// and cancelling puts it back and ends the editing.
TEST(PlanRowsTest, EditingKeepsTheNameItBeganWith) {
  CategoryRowViewModel row(nullptr);
  row.SetName("Dining");
  row.SetIsEditing(true);
  row.SetName("Din");
  EXPECT_EQ(row.NameBeforeEdit(), "Dining");
  row.cancelEdit();
  EXPECT_EQ(row.Name(), "Dining");
  EXPECT_FALSE(row.IsEditing());
  // Without a plan nothing is committed.
  row.SetIsEditing(true);
  // The refused commit reports false and leaves the row in editing.
  EXPECT_FALSE(WaitFor(row.CommitNameAsync("Other")));
  EXPECT_TRUE(row.IsEditing());
}

// Content depends on an amount being other than zero, not on its being positive: -3 available is
// enough, and so is an activity of 4 once available is back at zero.
TEST(PlanRowsTest, UncategorizedRowHasContentWhenEitherAmountIsNotZero) {
  UncategorizedRowViewModel row(nullptr);
  EXPECT_FALSE(row.HasContent());
  QStringList announced;
  QObject::connect(&row, &ViewModelBase::PropertyChanged,
                   [&announced](const QString& name) { announced.append(name); });
  row.SetAvailable(Money(D("-3"), "USD"));
  EXPECT_TRUE(row.HasContent());
  // HasContent is announced as well because it changed from false to true along with the amount.
  EXPECT_THAT(announced, ElementsAre("HasContent", "Available"));
  row.SetAvailable(Money(D("0"), "USD"));
  row.SetActivity(Money(D("4"), "USD"));
  EXPECT_TRUE(row.HasContent());
}

// ---- exposure panel ----

class ExposureTest : public ::testing::Test {
 protected:
  // Fixes "$" before the amount, which the expected texts such as "$1,350.00" rely on.
  ExposureTest() {
    CurrencyFormatConverter::SetFormatter(std::make_shared<CurrencyFormatter>(
        CurrencyConfig{QStringLiteral("$"), SymbolPosition::Before}));
  }
  // Clears the shared formatter instead of restoring an earlier one.
  ~ExposureTest() override { CurrencyFormatConverter::SetFormatter(nullptr); }

  // One holding of each kind: a priced currency that gained 1350 - 1300 = 50, a currency without a
  // price and so without market value or gain, and a holding that is no currency and lost 600 -
  // 580 = 20.
  static std::vector<CurrencyExposure> Mixed() {
    return {
        {.Commodity = "EUR",
         .Native = Money(D("1234.5"), "EUR"),
         .Basis = Money(D("1300"), "USD"),
         .MarketValue = Money(D("1350"), "USD"),
         .GainLoss = Money(D("50"), "USD"),
         .IsCurrency = true},
        {.Commodity = "GBP",
         .Native = Money(D("10"), "GBP"),
         .Basis = Money(D("12"), "USD"),
         .Unpriced = true,
         .IsCurrency = true},
        {.Commodity = "VTI",
         .Native = Money(D("3"), "VTI"),
         .Basis = Money(D("600"), "USD"),
         .MarketValue = Money(D("580"), "USD"),
         .GainLoss = Money(D("-20"), "USD")},
    };
  }
};

TEST_F(ExposureTest, SplitsCurrenciesFromOtherHoldingsAndWarnsOfMissingRates) {
  CurrencyExposureViewModel panel;
  panel.SetExposures(Mixed());
  // The counts are asserted first because the lines below index into both lists.
  ASSERT_EQ(panel.CurrencyRows().rowCount(), 2);
  ASSERT_EQ(panel.OtherRows().rowCount(), 1);
  EXPECT_EQ(panel.CurrencyRows().At(0)->Currency(), "EUR");
  EXPECT_EQ(panel.CurrencyRows().At(0)->MarketValue(), "$1,350.00");
  const CurrencyExposureRowViewModel* gbp = panel.CurrencyRows().At(1);
  // The pound has a basis of 12 USD, yet an unpriced row shows a dash in all three columns.
  EXPECT_EQ(gbp->Basis(), "\u2014");
  EXPECT_EQ(gbp->MarketValue(), "\u2014");
  EXPECT_EQ(gbp->GainLoss(), "\u2014");
  EXPECT_TRUE(gbp->ShowUnpricedWarning());
  EXPECT_EQ(gbp->UnpricedTooltip(), "Missing exchange rate");
  // The minus sign follows the symbol, since the formatter puts the symbol before the whole
  // number.
  EXPECT_EQ(panel.OtherRows().At(0)->GainLoss(), "$-20.00");
  EXPECT_TRUE(panel.HasCurrencyWarning());
  EXPECT_EQ(panel.CurrencyWarning(),
            "Missing exchange rate for GBP. Fetch prices, or add them manually.");
  EXPECT_FALSE(panel.HasOtherWarning());
  EXPECT_TRUE(panel.HasForeignCurrency());
  EXPECT_TRUE(panel.HasOtherHoldings());
  EXPECT_EQ(panel.UnpricedForEntry(), QStringList{"GBP"});

  // In the native view the basis column holds the quantity in its own commodity. That needs no
  // exchange rate, so the warnings about missing ones go away.
  panel.SetShowMainCurrency(false);
  EXPECT_EQ(panel.CurrencyRows().At(0)->Basis(), "1,234.50 EUR");
  EXPECT_EQ(panel.CurrencyRows().At(0)->MarketValue(), "\u2014");
  EXPECT_FALSE(panel.CurrencyRows().At(1)->ShowUnpricedWarning());
  EXPECT_FALSE(panel.HasCurrencyWarning());
}

TEST_F(ExposureTest, TheReportingCurrencyUnderAnotherNameIsNotForeign) {
  CurrencyExposureViewModel panel;
  panel.SetReportingCurrency("EUR");
  EXPECT_EQ(panel.ShowInMainLabel(), "Show in EUR");
  panel.SetReportingCurrency("USD");
  // The commodity "$" is the reporting currency USD under its symbol: it counts as an exposure but
  // not as a foreign one.
  panel.SetExposures({{.Commodity = "$", .IsCurrency = true}});
  EXPECT_TRUE(panel.HasCurrencyExposures());
  EXPECT_FALSE(panel.HasForeignCurrency());
  // An empty list replaces the earlier exposures; it does not add to them.
  panel.SetExposures({});
  EXPECT_FALSE(panel.HasCurrencyExposures());
}

}  // namespace plan_rows_test
}  // namespace quintavel::testing
