/*
 * Checks the cash flow report from the inside out: gathering small entries into "Other", laying
 * payees and expense groups out as a two-column flow diagram, and loading it all from a journal.
 * The first two are static functions tested on plain numbers. The loading tests run the view model
 * over a real journal with the clock fixed at 15 December 2026, and watch PropertyChanged to see
 * what is announced and in which order. A layout change reuses the last load, while a new filter
 * range is followed by another LoadAsync.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Support/FakeClock.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/LoadedJournal.h"
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"

namespace quintavel::testing {
namespace cash_flow_view_model_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

Decimal D(const char16_t* text) { return Decimal::Parse(text); }

CategorySpending Entry(const char* name, int amount) {
  return CategorySpending{QString::fromLatin1(name), Decimal(amount), false};
}

// Keeps the order of the nodes, so comparisons with it check the layout order as well as the
// names.
QStringList Labels(const QList<SankeyNode>& nodes) {
  QStringList labels;
  for (const SankeyNode& node : nodes) labels.append(node.Label);
  return labels;
}

// The pointer leads into `nodes`, so the list has to outlive it; null means that no node has the
// label.
const SankeyNode* FindNode(const QList<SankeyNode>& nodes, const QString& label) {
  for (const SankeyNode& node : nodes) {
    if (node.Label == label) return &node;
  }
  return nullptr;
}

// ---- the sums ----

TEST(CashFlowConsolidateTest, KeepsTheLargestAndGathersTheRestAsOther) {
  // "Other" takes one place of the limit. With 7, six entries stay and 20 + 10 become 30; with 3,
  // two stay and the remaining six add up to 250.
  const std::vector<CategorySpending> eight = {Entry("p1", 500), Entry("p2", 300), Entry("p3", 100),
                                               Entry("p4", 50),  Entry("p5", 40),  Entry("p6", 30),
                                               Entry("p7", 20),  Entry("p8", 10)};
  EXPECT_THAT(CashFlowViewModel::Consolidate(eight, 7),
              ElementsAre(Entry("p1", 500), Entry("p2", 300), Entry("p3", 100), Entry("p4", 50),
                          Entry("p5", 40), Entry("p6", 30), Entry("Other", 30)));
  EXPECT_THAT(CashFlowViewModel::Consolidate(eight, 3),
              ElementsAre(Entry("p1", 500), Entry("p2", 300), Entry("Other", 250)));
  // Exactly as many entries as the limit: nothing is gathered and no "Other" appears.
  const std::vector<CategorySpending> seven(eight.begin(), eight.begin() + 7);
  EXPECT_EQ(CashFlowViewModel::Consolidate(seven, 7), seven);
  // A rest that adds up to nothing (refunds) is left out.
  EXPECT_THAT(CashFlowViewModel::Consolidate({Entry("a", 10), Entry("b", 5), Entry("c", -5)}, 2),
              ElementsAre(Entry("a", 10)));
}

// ---- the diagram ----

TEST(CashFlowDiagramTest, SpreadsEachPayeeOverTheDestinationsWithSavings) {
  // Income of 1000 against expenses of 700 leaves 300 as savings. Each payee is split in the same
  // 700 to 300 proportion: A's 600 gives 420 and 180, B's 400 gives 280 and 120.
  const CashFlowDiagram diagram = CashFlowViewModel::MakeDiagram(
      {Entry("A", 600), Entry("B", 400)}, {Entry("X", 700)}, Decimal(1000), Decimal(700), false);
  ASSERT_EQ(diagram.Nodes.size(), 4);
  // Ids are built from the side and the position, "i0" for the first payee and "e0" for the first
  // group; the last value is the column, 0 on the left and 1 on the right.
  EXPECT_EQ(diagram.Nodes[0], SankeyNode({"i0", "A", Decimal(600), 0}));
  EXPECT_EQ(diagram.Nodes[1], SankeyNode({"i1", "B", Decimal(400), 0}));
  EXPECT_EQ(diagram.Nodes[2], SankeyNode({"e0", "X", Decimal(700), 1}));
  EXPECT_EQ(diagram.Nodes[3], SankeyNode({"savings", "Savings", Decimal(300), 1}));
  EXPECT_THAT(
      diagram.Links,
      ElementsAre(SankeyLink{"i0", "e0", Decimal(420)}, SankeyLink{"i0", "savings", Decimal(180)},
                  SankeyLink{"i1", "e0", Decimal(280)}, SankeyLink{"i1", "savings", Decimal(120)}));
}

TEST(CashFlowDiagramTest, SavingsOnlyWhenIncomeExceedsExpenses) {
  const struct {
    int income;
    int expenses;
    bool savings;
  } cases[] = {{1000, 800, true}, {800, 1000, false}, {800, 800, false}};
  // Equal sums of 800 must not produce a Savings node of zero.
  for (const auto& c : cases) {
    const CashFlowDiagram diagram =
        CashFlowViewModel::MakeDiagram({Entry("A", c.income)}, {Entry("X", c.expenses)},
                                       Decimal(c.income), Decimal(c.expenses), false);
    const SankeyNode* savings = FindNode(diagram.Nodes, "Savings");
    EXPECT_EQ(savings != nullptr, c.savings) << c.income << " / " << c.expenses;
    if (savings != nullptr) {
      EXPECT_EQ(savings->Value, Decimal(c.income - c.expenses));
    }
  }
}

TEST(CashFlowDiagramTest, DropsHairlineLinksAndLinksIntoNothing) {
  // 0.02 of income over destinations of 99.5 and 0.5: 0.0199 and 0.0001.
  const CashFlowDiagram tiny = CashFlowViewModel::MakeDiagram(
      {CategorySpending{"A", D(u"0.02"), false}},
      {CategorySpending{"X", D(u"99.5"), false}, CategorySpending{"Y", D(u"0.5"), false}},
      D(u"0.02"), Decimal(100), false);
  // The cut-off lies between the two flows: 0.0199 is drawn and 0.0001 is not.
  ASSERT_EQ(tiny.Links.size(), 1);
  EXPECT_EQ(tiny.Links[0].TargetId, "e0");
  // A refund group worth less than nothing receives no flow.
  const CashFlowDiagram refund = CashFlowViewModel::MakeDiagram(
      {Entry("A", 100)}, {Entry("X", 80), Entry("Refunds", -10)}, Decimal(100), Decimal(70), false);
  for (const SankeyLink& link : refund.Links) EXPECT_NE(link.TargetId, "e1");
}

TEST(CashFlowDiagramTest, NoIncomeLeavesTheRightColumnWithoutLinks) {
  const CashFlowDiagram diagram = CashFlowViewModel::MakeDiagram(
      {}, {Entry("Food", 300), Entry("Rent", 900)}, Decimal(0), Decimal(1200), false);
  // Food stays ahead of the larger Rent, so MakeDiagram keeps the order it is given and sorting is
  // left to its caller.
  EXPECT_EQ(Labels(diagram.Nodes), QStringList({"Food", "Rent"}));
  EXPECT_THAT(diagram.Links, IsEmpty());
}

TEST(CashFlowDiagramTest, CompactLimitsBothColumns) {
  std::vector<CategorySpending> payees;
  std::vector<CategorySpending> groups;
  // The twelve groups run from 50 down to 39 and add up to 534, the expenses passed below.
  for (int i = 0; i < 12; ++i) {
    payees.push_back(CategorySpending{QStringLiteral("p%1").arg(i), Decimal(100 - i), false});
    groups.push_back(CategorySpending{QStringLiteral("g%1").arg(i), Decimal(50 - i), false});
  }
  const auto count = [](const CashFlowDiagram& diagram, int column) {
    int n = 0;
    for (const SankeyNode& node : diagram.Nodes) n += node.Column == column ? 1 : 0;
    return n;
  };
  // The expenses are smaller than the income, so Savings comes on top of each limit.
  const CashFlowDiagram wide =
      CashFlowViewModel::MakeDiagram(payees, groups, Decimal(2000), Decimal(534), false);
  EXPECT_EQ(count(wide, 0), 7);
  // Ten places for groups, "Other" among them, plus Savings.
  EXPECT_EQ(count(wide, 1), 11);
  const CashFlowDiagram compact =
      CashFlowViewModel::MakeDiagram(payees, groups, Decimal(2000), Decimal(534), true);
  EXPECT_EQ(count(compact, 0), 3);
  // Five places for groups plus Savings.
  EXPECT_EQ(count(compact, 1), 6);
  // The left column comes first in the list, so index 2 is its third and last node, after two
  // payees kept by name.
  EXPECT_EQ(compact.Nodes[2].Label, "Other");
}

// ---- loading ----

// Income from three payees (one of them the opening balance) and two expense groups, all in the
// twelve months before 15 December 2026.
constexpr char kJournal[] =
    "2026-01-01 Starting Balance\n"
    "    Assets:Bank    $5000.00\n"
    "    Income:Opening\n"
    "\n"
    "2026-03-01 Employer\n"
    "    Assets:Bank    $1000.00\n"
    "    Income:Salary\n"
    "\n"
    "2026-04-01 Side gig\n"
    "    Assets:Bank    $200.00\n"
    "    Income:Freelance\n"
    "\n"
    "2026-05-01 Grocer\n"
    "    Expenses:Food:Groceries    $300.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-05-02 Landlord\n"
    "    Expenses:Home:Rent    $600.00\n"
    "    Assets:Bank\n";

class CashFlowViewModelTest : public ::testing::Test {
 protected:
  // The view model is made in the body, when the members it is given, some of them declared with
  // initializers, are all ready.
  CashFlowViewModelTest() {
    view_model_ = std::make_unique<CashFlowViewModel>(journal_.Records(), journal_.Accounts(),
                                                      currency_, clock_);
  }

  LoadedJournal journal_;
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  // No price repository is supplied; the journals in these tests use $ alone.
  std::shared_ptr<ReportCurrencyContext> currency_ =
      std::make_shared<ReportCurrencyContext>(nullptr, formatter_);
  // 15 December 2026 at noon.
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(
      DateTimeOffset(QDate(2026, 12, 15), 12, 0, 0, 0, std::chrono::minutes(0)));
  // Declared last and so destroyed first, before the journal and the clock it works on.
  std::unique_ptr<CashFlowViewModel> view_model_;
};

TEST_F(CashFlowViewModelTest, LoadShowsTheTotalsAndTheDiagram) {
  ASSERT_TRUE(journal_.Load(kJournal));
  QSignalSpy changes(view_model_.get(), &ViewModelBase::PropertyChanged);
  WaitFor(view_model_->LoadAsync());

  // 1000 from Employer and 200 from Side gig. The starting balance of 5000 is left out although it
  // is posted to an income account.
  EXPECT_EQ(view_model_->TotalIncome(), Decimal(1200));
  EXPECT_EQ(view_model_->TotalExpenses(), Decimal(900));
  EXPECT_EQ(view_model_->Net(), Decimal(300));
  EXPECT_FALSE(view_model_->IsNetNegative());
  EXPECT_FALSE(view_model_->IsLoading());
  EXPECT_TRUE(view_model_->ErrorMessage().isEmpty());
  // Within each column the larger amount comes first, Home with 600 before Food with 300. Groups
  // take the account level below Expenses, so Expenses:Home:Rent counts as Home.
  EXPECT_EQ(Labels(view_model_->SankeyNodes()),
            QStringList({"Employer", "Side gig", "Home", "Food", "Savings"}));
  // Two payees, each linked to three destinations.
  EXPECT_EQ(view_model_->SankeyLinks().size(), 6);

  QStringList names;
  for (const QList<QVariant>& change : changes) names.append(change.at(0).toString());
  // IsNetNegative is announced between the value and Net itself.
  EXPECT_EQ(names.indexOf("IsNetNegative") + 1, names.indexOf("Net"));
  // Loading is announced first and its end last, so the new figures are in place by the time the
  // busy state is over.
  EXPECT_EQ(names.first(), "IsLoading");
  EXPECT_EQ(names.last(), "IsLoading");
}

TEST_F(CashFlowViewModelTest, TheFilterBarNarrowsTheRange) {
  ASSERT_TRUE(journal_.Load(kJournal));
  view_model_->FilterBar()->SetCustomStartDate(QDate(2026, 4, 1));
  // Both ends belong to the range: Side gig on 1 April and Grocer on 1 May count, Landlord on 2
  // May does not. That gives 200 against 300, a negative net.
  view_model_->FilterBar()->SetCustomEndDate(QDate(2026, 5, 1));
  view_model_->FilterBar()->SetSelectedPreset(DateRangePreset::Custom);
  WaitFor(view_model_->LoadAsync());
  EXPECT_EQ(view_model_->TotalIncome(), Decimal(200));
  EXPECT_EQ(view_model_->TotalExpenses(), Decimal(300));
  EXPECT_TRUE(view_model_->IsNetNegative());
  EXPECT_EQ(FindNode(view_model_->SankeyNodes(), "Savings"), nullptr);
}

TEST_F(CashFlowViewModelTest, CompactLayoutRebuildsFromTheLastLoadWithoutReloading) {
  // Before any load there is nothing to rebuild.
  QSignalSpy changes(view_model_.get(), &ViewModelBase::PropertyChanged);
  view_model_->SetIsCompactLayout(true);
  EXPECT_EQ(changes.count(), 0);
  // Back to the wide layout, so that the load below uses the limit of seven.
  view_model_->SetIsCompactLayout(false);

  QByteArray text = kJournal;
  // The first arg() fills every %1, the day and the payer's name, and the second fills %2, so
  // Payer 10 pays $10 on 10 June and Payer 14 pays $14 on 14 June.
  for (int i = 0; i < 5; ++i) {
    text += QStringLiteral("\n2026-06-%1 Payer %1\n    Assets:Bank    $%2.00\n    Income:Misc\n")
                .arg(10 + i)
                .arg(10 + i)
                .toUtf8();
  }
  ASSERT_TRUE(journal_.Load(text));
  WaitFor(view_model_->LoadAsync());
  int left = 0;
  for (const SankeyNode& node : view_model_->SankeyNodes()) left += node.Column == 0 ? 1 : 0;
  // Employer, Side gig and the five payers fill the limit exactly, so there is no "Other" yet.
  EXPECT_EQ(left, 7);

  // The journal changes, but only a load would see it.
  ASSERT_TRUE(journal_.Load(kJournal));
  changes.clear();
  view_model_->SetIsCompactLayout(true);
  QStringList compact_left;
  for (const SankeyNode& node : view_model_->SankeyNodes()) {
    if (node.Column == 0) compact_left.append(node.Label);
  }
  EXPECT_EQ(compact_left, QStringList({"Employer", "Side gig", "Other"}));
  // The five payers are no longer in the loaded journal, yet their 60 still counts, which shows
  // that the totals come from the earlier load.
  EXPECT_EQ(view_model_->TotalIncome(), Decimal(1200 + 10 + 11 + 12 + 13 + 14));
  QStringList names;
  for (const QList<QVariant>& change : changes) names.append(change.at(0).toString());
  // Rebuilding announces just the diagram; the totals and IsLoading stay silent.
  EXPECT_EQ(names, QStringList({"SankeyNodes", "SankeyLinks"}));
}

TEST_F(CashFlowViewModelTest, ALaterLoadWinsOverAnEarlierOne) {
  ASSERT_TRUE(journal_.Load(kJournal));
  // Started with the default range and not awaited, so it overlaps the second load, whose range is
  // April alone.
  auto first = view_model_->LoadAsync();
  view_model_->FilterBar()->SetCustomStartDate(QDate(2026, 4, 1));
  view_model_->FilterBar()->SetCustomEndDate(QDate(2026, 4, 30));
  view_model_->FilterBar()->SetSelectedPreset(DateRangePreset::Custom);
  auto second = view_model_->LoadAsync();
  WaitFor(std::move(first));
  WaitFor(std::move(second));
  // The April range holds Side gig's 200; the first load's range would have given 1200.
  EXPECT_EQ(view_model_->TotalIncome(), Decimal(200));
  EXPECT_FALSE(view_model_->IsLoading());
}

}  // namespace cash_flow_view_model_test
}  // namespace quintavel::testing
