/*
 * Drives the MobileIncomeExpenseView QML view against a small journal and checks what is visible
 * in it. The fixture loads the journal into screen_, builds vm_ on top of it and swaps the two
 * static currency converters for plain formatters until it is destroyed. A test calls Show to
 * create the view, then LoadRange to pick dates and reload, and reads the result through the
 * lookup helpers, which search view_ by object name. Those helpers need Show to have run first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QQuickItem>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/Converters/CurrencySignedConverter.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
#include "Ui/ViewModels/Reports/ReportScreenJournal.h"

namespace quintavel::testing {
namespace mobile_income_expense_view_test {

using ::testing::ElementsAre;

// January nets 300.00 - 200.00 = 100.00 and February 0 - 150.00 = -150.00, so the two months
// together give -50.00. The tests pick their date ranges to get these signs.
constexpr char kJournal[] =
    "2026-01-05 Employer\n"
    "    Assets:Bank    $300.00\n"
    "    Income:Salary\n"
    "\n"
    "2026-01-10 Grocer\n"
    "    Expenses:Food:Groceries    $200.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-02-03 Diner\n"
    "    Expenses:Food:Dining    $150.00\n"
    "    Assets:Bank\n";

class MobileIncomeExpenseViewTest : public QmlViewTest {
 protected:
  // The formatters in use are saved in the initialiser list, before the body replaces them,
  // because the converters hold them statically and other tests share them.
  MobileIncomeExpenseViewTest()
      : saved_formatter_(CurrencyFormatConverter::Formatter()),
        saved_signed_formatter_(CurrencySignedConverter::Formatter()) {
    CurrencyFormatConverter::SetFormatter(std::make_shared<CurrencyFormatter>());
    CurrencySignedConverter::SetFormatter(std::make_shared<CurrencyFormatter>());
    // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
    EXPECT_TRUE(screen_.Load(kJournal));
  }
  ~MobileIncomeExpenseViewTest() override {
    CurrencyFormatConverter::SetFormatter(saved_formatter_);
    CurrencySignedConverter::SetFormatter(saved_signed_formatter_);
  }

  void Show() {
    view_ = LoadView(QStringLiteral("MobileIncomeExpenseView"), &vm_);
    ASSERT_NE(view_, nullptr);
    DrainEvents();
  }
  // The range is set before the load so that the load covers it. Events are drained last, so the
  // view has caught up before a test reads it.
  void LoadRange(const QDate& start, const QDate& end) {
    ReportScreenJournal::SetRange(*vm_.FilterBar(), start, end);
    WaitFor(vm_.LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return !vm_.IsLoading(); }));
    DrainEvents();
  }
  // An item that does not exist counts as not visible, so a false result does not tell the two
  // apart.
  bool Visible(const char* name) {
    QQuickItem* item = FindItem(view_, name);
    return item != nullptr && item->isVisible();
  }
  QString AmountOf(const char* card) {
    QQuickItem* amount = FindItem(FindItem(view_, card), "Amount");
    return amount != nullptr ? amount->property("text").toString() : QString();
  }
  QColor ColourOf(const char* card) {
    QQuickItem* amount = FindItem(FindItem(view_, card), "Amount");
    return amount != nullptr ? amount->property("color").value<QColor>() : QColor();
  }
  // The visible lines of a list, as shown.
  QStringList Lines(const char* list) {
    QStringList lines;
    QList<QQuickItem*> found;
    CollectItems(FindItem(view_, list), QStringLiteral("LineTotal"), found);
    // Item order need not be screen order, so the totals are sorted by their height in the scene,
    // which compares rows under different parents.
    std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
      return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    for (QQuickItem* total : found) {
      // Lines of a closed group may exist without being shown, and they are left out.
      if (!total->isVisible()) continue;
      QQuickItem* row = total->parentItem();
      QString label;
      for (QQuickItem* child : row->childItems()) {
        if (!child->isVisible()) continue;
        if (child->objectName() == "LineLabel") label = child->property("text").toString();
        // A group heading has a button in place of a label. Its text, arrow included, is read from
        // the button's content item.
        if (child->objectName() == "ToggleButton") {
          label = child->property("contentItem").value<QQuickItem*>()->property("text").toString();
        }
      }
      lines.append(label + " = " + total->property("text").toString());
    }
    return lines;
  }

  std::shared_ptr<ICurrencyFormatter> saved_formatter_;
  std::shared_ptr<ICurrencyFormatter> saved_signed_formatter_;
  ReportScreenJournal screen_;
  // Built from screen_, so it must stay declared after it; it is then also destroyed first.
  IncomeExpenseViewModel vm_{screen_.Records(), screen_.Accounts(), screen_.Bus(),
                             screen_.Currency(), screen_.Clock()};
  QObject* view_ = nullptr;
};

// LoadRange is not called here, so the view shows the view model's initial state.
TEST_F(MobileIncomeExpenseViewTest, BeforeTheFirstLoadOnlyZerosAndTheExpenseTitleShow) {
  Show();
  EXPECT_EQ(AmountOf("IncomeCard"), "$0.00");
  EXPECT_EQ(AmountOf("ExpensesCard"), "$0.00");
  EXPECT_FALSE(Visible("IncomeSection"));
  EXPECT_TRUE(Visible("ExpenseSection"));
  EXPECT_FALSE(Visible("IncomeTotalBar"));
  EXPECT_FALSE(Visible("ExpenseTotalBar"));
  EXPECT_FALSE(Visible("ErrorBanner"));
}

TEST_F(MobileIncomeExpenseViewTest, TappingAGroupOpensItsCategoriesUnderIt) {
  Show();
  LoadRange(QDate(2026, 1, 1), QDate(2026, 2, 28));
  EXPECT_TRUE(Visible("IncomeSection"));
  EXPECT_THAT(Lines("IncomeList"), ElementsAre("Employer = $300.00"));
  EXPECT_THAT(Lines("ExpenseList"), ElementsAre("▶ Food = $350.00"));
  // 300.00 of income less 350.00 of expenses.
  EXPECT_EQ(AmountOf("NetCard"), CurrencyFormatter().FormatSigned(Decimal(-50)));

  Click(FindItem(FindItem(view_, "ExpenseList"), "ToggleButton"));
  // The heading keeps its total of 200.00 + 150.00 while the categories appear below it, indented
  // by two spaces.
  EXPECT_THAT(Lines("ExpenseList"), ElementsAre("▼ Food = $350.00", "  Food:Groceries = $200.00",
                                                "  Food:Dining = $150.00"));
  EXPECT_TRUE(Visible("ExpenseTotalBar"));
}

TEST_F(MobileIncomeExpenseViewTest, TheNetTakesTheColourOfItsSign) {
  Show();
  Theme theme;
  LoadRange(QDate(2026, 1, 1), QDate(2026, 1, 31));
  EXPECT_EQ(ColourOf("NetCard"), theme.Positive());
  LoadRange(QDate(2026, 2, 1), QDate(2026, 2, 28));
  EXPECT_TRUE(vm_.IsNetNegative());
  // February has no income record, so the whole section goes away.
  EXPECT_FALSE(Visible("IncomeSection"));
  EXPECT_EQ(ColourOf("NetCard"), theme.DestructiveLight());

  // Makes the next load fail. The view already shows February, so the banner appears over a report
  // that had loaded.
  screen_.Prices().Throw = true;
  WaitFor(vm_.LoadAsync());
  DrainEvents();
  EXPECT_TRUE(Visible("ErrorBanner"));
  EXPECT_EQ(FindItem(view_, "ErrorText")->property("text").toString(), "prices unavailable");
}

}  // namespace mobile_income_expense_view_test
}  // namespace quintavel::testing
