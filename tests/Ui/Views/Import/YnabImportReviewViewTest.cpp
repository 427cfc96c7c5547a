// The YNAB review's view and the wizard's frame, driven by the pointer offscreen.
#include <gtest/gtest.h>

#include <QLocale>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "Application/Contracts/Roles/YnabRecordPairs.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Domain/ImportReview/ReviewFixtures.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/Ynab/YnabDiffService.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/ViewModels/Import/YnabImportWizardViewModel.h"

namespace quintavel::testing {
namespace ynab_import_review_view_test {

using review_fixtures::ScopedLocale;

// Builds a balanced record: the amount leaves Assets:Checking and arrives in Expenses:Food, so 10
// gives postings of -$10 and $10 that sum to zero. Payee and amount are the only things that vary;
// the date is fixed.
Record Transaction(const QString& payee, int amount) {
  Record record;
  record.Date = QDate(2024, 3, 4);
  record.Payee = payee;
  return record.WithPostings(
      {Posting{.Account = AccountPath(QStringLiteral("Assets:Checking"), false),
               .Amount = Money(Decimal(-amount), QStringLiteral("$"))},
       Posting{.Account = AccountPath(QStringLiteral("Expenses:Food"), false),
               .Amount = Money(Decimal(amount), QStringLiteral("$"))}});
}

// Builds a single-posting record whose account path is made with `true` where `Transaction` passes
// `false`. The March 2024 date and the envelope path are what a conflict's title is made from.
// Without an envelope the posting goes to Income:Ready to Assign, which leaves the title nothing
// to name.
Record Allocation(int amount, bool with_envelope = true) {
  Record record;
  record.Date = QDate(2024, 3, 1);
  record.Payee = QStringLiteral("Budget allocation");
  const QString envelope = with_envelope ? QStringLiteral("Budget:Food:Groceries")
                                         : QStringLiteral("Income:Ready to Assign");
  return record.WithPostings({Posting{.Account = AccountPath(envelope, true),
                                      .Amount = Money(Decimal(amount), QStringLiteral("$"))}});
}

// Pairs a $10 record with a $12 one under the same payee. The field difference is written out by
// hand, not computed from the two records, so its texts have to be changed together with the
// amounts.
YnabModification Modified(const QString& payee) {
  return YnabModification{Transaction(payee, 10), Transaction(payee, 12),
                          std::make_shared<const std::vector<FieldDiff>>(std::vector<FieldDiff>{
                              FieldDiff{.FieldName = QStringLiteral("Amount"),
                                        .LocalValue = QStringLiteral("$10.00"),
                                        .RemoteValue = QStringLiteral("$12.00")}})};
}

// Shows the review step alone, over a diff that each test builds by hand. Nothing is on screen
// until `Show` has run, so `view_` and `review_` are null before it.
class YnabImportReviewViewTest : public QmlViewTest {
 protected:
  // The view model has to exist before the view is loaded over it. The member keeps it alive
  // afterwards, while `view_` is only a plain pointer to the loaded item.
  void Show(YnabDiffResult diff) {
    review_ = std::make_unique<YnabImportReviewViewModel>(std::move(diff), service_, nullptr);
    view_ =
        qobject_cast<QQuickItem*>(LoadView(QStringLiteral("YnabImportReviewView"), review_.get()));
    ASSERT_NE(view_, nullptr);
    Window().resize(1000, 900);
    view_->setSize(QSizeF(1000, 900));
    DrainEvents();
  }
  void TearDown() override { QmlViewTest::TearDown(); }
  void ClickCentre(QQuickItem* item) {
    QTest::mouseClick(&Window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    DrainEvents();
  }
  // A missing item gives a marker text, so a comparison fails with a readable message instead of
  // dereferencing null.
  QString TextOf(const char* name) {
    QQuickItem* item = FindItem(view_, name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
  }
  // A missing item counts as not visible, so an expectation of false holds both for a hidden item
  // and for one that was never created.
  bool Visible(const char* name) {
    QQuickItem* item = FindItem(view_, name);
    return item != nullptr && item->isVisible();
  }

  // Fixes the locale for the whole test, because the expected month names and dollar amounts are
  // compared as literal text. Being declared first, it is set before the other members here are
  // built and restored after they are gone.
  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  // Declared ahead of `review_`, which is built from it, so it is also destroyed after it.
  YnabDiffService service_{
      std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>())};
  std::unique_ptr<YnabImportReviewViewModel> review_;
  QQuickItem* view_ = nullptr;
};

// Null and empty lists both have to read as no change here. The one matched pair and the one new
// account do not count as changes either: the note shows although the summary still mentions the
// account.
TEST_F(YnabImportReviewViewTest, NothingButNewAccountsShowsTheNoChangesNoteAndEmptyCards) {
  Show(YnabDiffResult(std::make_shared<const std::vector<Record>>(), nullptr, nullptr, nullptr,
                      std::make_shared<const std::vector<YnabMatchedPair>>(
                          std::vector<YnabMatchedPair>{{Transaction("A", 1), Transaction("A", 1)}}),
                      std::make_shared<const QStringList>(QStringList{"Assets:Savings"}),
                      std::make_shared<const QStringList>()));
  EXPECT_TRUE(Visible("YnabNoChangesNote"));
  EXPECT_TRUE(Visible("YnabSummaryNewAccounts"));
  EXPECT_TRUE(Visible("YnabNoModifications"));
  EXPECT_TRUE(Visible("YnabNoBudgetConflicts"));
  EXPECT_FALSE(Visible("YnabModifiedCount"));
  EXPECT_FALSE(Visible("YnabReviewError"));

  // Next still leads on.
  QSignalSpy next(review_.get(), &YnabImportReviewViewModel::NextRequested);
  ClickCentre(FindItem(view_, "YnabNextButton"));
  EXPECT_EQ(next.count(), 1);
}

// The counts differ on purpose, three modifications against two conflicts, so that a mixed-up
// label would show.
TEST_F(YnabImportReviewViewTest, ModifiedRecordsAndBudgetConflictsAreShownAndChosen) {
  const Record current = Allocation(300);
  Record ynab = Allocation(350);
  Show(YnabDiffResult(
      std::make_shared<const std::vector<Record>>(std::vector<Record>{Transaction("New", 3)}),
      nullptr,
      std::make_shared<const std::vector<YnabModification>>(
          std::vector<YnabModification>{Modified("A"), Modified("B"), Modified("C")}),
      std::make_shared<const std::vector<YnabBudgetConflict>>(std::vector<YnabBudgetConflict>{
          {current, ynab, Money(Decimal(300), QStringLiteral("$")),
           Money(Decimal(350), QStringLiteral("$"))},
          {Allocation(5, false), Allocation(6, false), Money(Decimal(5), QStringLiteral("$")),
           Money(Decimal(6), QStringLiteral("$"))}}),
      nullptr, std::make_shared<const QStringList>(),
      std::make_shared<const QStringList>(QStringList{"Expenses:New"})));
  EXPECT_FALSE(Visible("YnabNoChangesNote"));
  // New categories without new accounts: no second line.
  EXPECT_FALSE(Visible("YnabSummaryNewAccounts"));
  EXPECT_EQ(TextOf("YnabModifiedCount"), "(3)");
  EXPECT_EQ(TextOf("YnabBudgetCount"), "(2)");
  // The names count from zero, so this is the last of the three cards.
  QQuickItem* card = FindItem(view_, "YnabModification2");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->property("leftHeader").toString(), "Current Journal");
  EXPECT_EQ(card->property("rightHeader").toString(), "YNAB");

  QQuickItem* first = FindItem(view_, "YnabBudgetConflict0");
  ASSERT_NE(first, nullptr);
  // The search starts from this one row, since every conflict row uses the same inner object
  // names. The title drops the leading Budget part of Budget:Food:Groceries.
  EXPECT_EQ(FindItem(first, "ConflictTitle")->property("text").toString(),
            "Mar 2024    Food:Groceries");
  // The leading space belongs to the expected text.
  EXPECT_EQ(FindItem(first, "ConflictCurrentAmount")->property("text").toString(), " $300.00");
  EXPECT_EQ(FindItem(first, "ConflictYnabAmount")->property("text").toString(), " $350.00");
  EXPECT_EQ(FindItem(FindItem(view_, "YnabBudgetConflict1"), "ConflictTitle")
                ->property("text")
                .toString(),
            "Mar 2024    Unknown");

  // Switching one row changes only that row.
  ClickCentre(FindItem(first, "UseYnabSwitch"));
  // Both rows start on the journal's side, so one click must leave exactly one accepted conflict.
  EXPECT_TRUE(review_->BudgetConflicts().At(0)->UseYnab());
  EXPECT_FALSE(review_->BudgetConflicts().At(1)->UseYnab());
  EXPECT_EQ(review_->AcceptedConflicts().size(), 1);
}

TEST_F(YnabImportReviewViewTest, CancelArmsAndAPressOnTheSummaryDisarms) {
  Show(YnabDiffResult());
  QSignalSpy confirmed(review_.get(), &YnabImportReviewViewModel::CancelConfirmed);
  QSignalSpy back(review_.get(), &YnabImportReviewViewModel::BackRequested);
  QQuickItem* cancel = FindItem(view_, "YnabCancelButton");
  ClickCentre(cancel);
  EXPECT_TRUE(review_->IsCancelArmed());
  ClickCentre(FindItem(view_, "YnabReviewSummary"));
  EXPECT_FALSE(review_->IsCancelArmed());
  // The press on the summary used up the first arming, so it takes a full pair of presses again,
  // and only the second one confirms.
  ClickCentre(cancel);
  ClickCentre(cancel);
  EXPECT_EQ(confirmed.count(), 1);
  // Going back needs no arming: a single press raises the signal.
  ClickCentre(FindItem(view_, "YnabBackButton"));
  EXPECT_EQ(back.count(), 1);
}

// The wizard's frame shows each step's own view, built afresh on every change of step.
class YnabImportWizardViewTest : public QmlViewTest {
 protected:
  // The locator's registrations are static and would outlive one test. They are cleared before
  // registering, so that nothing left over mixes in, and cleared again in the destructor for
  // whoever runs next.
  YnabImportWizardViewTest() {
    ViewLocator::Reset();
    ViewRegistry::Register();
  }
  ~YnabImportWizardViewTest() override { ViewLocator::Reset(); }
  // Asks whether the object is in the tree at all, shown or hidden. A step that was merely hidden
  // would still count, so a false answer proves that its view is gone.
  static bool Has(QObject* root, const char* name) { return !FindItems(root, name).isEmpty(); }
  void TearDown() override { QmlViewTest::TearDown(); }
  void ClickCentre(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(&Window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    DrainEvents();
  }

  // Set before the other members for the same reason as in the fixture above: formatted text
  // depends on it.
  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  std::shared_ptr<YnabDiffService> service_ = std::make_shared<YnabDiffService>(
      std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()));
  // The mapping step saves its maps beside a journal of this folder.
  QTemporaryDir folder_;
  // The path is worked out on each call from `folder_`, through the captured fixture. The folder
  // is therefore declared first, and so outlives this repository.
  std::shared_ptr<SyncConfigRepo> config_ = std::make_shared<SyncConfigRepo>(
      [this] { return folder_.filePath(QStringLiteral("main.journal")); },
      std::make_shared<DesktopFileSystem>());
  // Declared last so that it is destroyed first, while the services and the folder it was given
  // still exist.
  std::unique_ptr<YnabImportWizardViewModel> wizard_;
};

TEST_F(YnabImportWizardViewTest, TheFrameShowsTheCurrentStepsView) {
  // One new record is enough to carry the wizard through all of its steps; the null lists stand
  // for nothing to review.
  YnabDiffResult diff(
      std::make_shared<const std::vector<Record>>(std::vector<Record>{Transaction("New", 3)}),
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Only the formatter and the configuration repository are supplied; this walk through the steps
  // gets by with the other services null.
  wizard_ = std::make_unique<YnabImportWizardViewModel>(
      std::move(diff), service_,
      ImportReviewServices{nullptr, nullptr, nullptr, std::make_shared<CurrencyFormatter>(),
                           nullptr, config_, nullptr},
      YnabImportSource::CsvExport, QStringList{"Assets:Checking"});
  YnabImportWizardViewModel& wizard = *wizard_;
  // The mapping step gets ready asynchronously, so the view is loaded only once there is a step to
  // show.
  ASSERT_TRUE(WaitUntil([&] { return wizard.IsMappingStepReady(); }));
  auto* view = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("YnabImportWizardView"), &wizard));
  ASSERT_NE(view, nullptr);
  Window().resize(1000, 800);
  view->setSize(QSizeF(1000, 800));
  DrainEvents();
  EXPECT_NE(FindItem(view, "AccountMappingStepViewRoot"), nullptr);

  ClickCentre(FindItem(view, "MappingNextButton"));
  // The step is recognised by identity with the wizard's own review object. If the step never
  // changes, the mapping step's error text explains the failure.
  ASSERT_TRUE(WaitUntil([&] { return wizard.CurrentStep() == wizard.YnabReview(); }))
      << wizard.MappingStep()->ErrorMessageText().toStdString();
  // The frame may swap its view later than the view model changes its step, hence a second wait,
  // this time on the item tree.
  ASSERT_TRUE(WaitUntil([&] { return Has(view, "YnabImportReviewView"); }));
  EXPECT_FALSE(Has(view, "AccountMappingStepViewRoot"));

  ClickCentre(FindItem(view, "YnabNextButton"));
  ASSERT_TRUE(WaitUntil([&] { return Has(view, "ImportReviewRoot"); }));
  EXPECT_FALSE(Has(view, "YnabImportReviewView"));
  ASSERT_NE(wizard.FullReview(), nullptr);
  // The record posts to both Assets:Checking and Expenses:Food, yet just one account is up for
  // review.
  ASSERT_EQ(wizard.FullReview()->Accounts().size(), 1u);

  // This first way back is taken on the view model directly; the next one goes through the button,
  // so both routes are covered.
  wizard.FullReview()->GoBack();
  ASSERT_TRUE(WaitUntil([&] { return Has(view, "YnabImportReviewView"); }));
  ClickCentre(FindItem(view, "YnabBackButton"));
  EXPECT_TRUE(WaitUntil([&] { return Has(view, "AccountMappingStepViewRoot"); }));
}

}  // namespace ynab_import_review_view_test
}  // namespace quintavel::testing
