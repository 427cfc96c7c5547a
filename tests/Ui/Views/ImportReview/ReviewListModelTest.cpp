/*
 * Checks how an import review is flattened into list entries and which model signals a change
 * emits. The fixture feeds a two-account review to the list model and spells the entries out as
 * words, so a test compares one string. Tests then open a period, toggle a choice or move to the
 * next account, and read the signal spies or the new layout.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "Common/Bus/LocalBus.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/ImportReviewAccounts.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"
#include "Ui/Views/ImportReview/ReviewListModel.h"

namespace quintavel::testing {
namespace review_list_model_test {

using Kind = ReviewListModel::Kind;

class ReviewListModelTest : public ::testing::Test {
 protected:
  ReviewListModelTest() {
    review_ = std::make_unique<ImportReviewViewModel>(import_review::TwoAccounts(),
                                                      ImportReviewServices{});
    model_.SetReview(review_.get());
  }

  // The enum value is the index into kNames, so the words must stay in the order of Kind and a new
  // kind needs a word here.
  QString Layout() const {
    static const char* const kNames[] = {"band", "header", "divider", "row", "footer"};
    QStringList parts;
    for (const ReviewListModel::Entry& entry : model_.Entries()) {
      parts.append(QString::fromLatin1(kNames[static_cast<int>(entry.EntryKind)]));
    }
    return parts.join(QLatin1Char(' '));
  }
  ReviewPeriodViewModel* Period(int index) { return review_->Groups().Typed()[index]; }

  std::unique_ptr<ImportReviewViewModel> review_;
  // Declared after review_, so it is destroyed first, while the review it was given still exists.
  ReviewListModel model_;
};

TEST_F(ReviewListModelTest, FlattensBandsHeadersDividersRowsAndFooters) {
  // Two collapsed matched days; the 5th with a divider before its second batch; the 6th; the 7th.
  EXPECT_EQ(Layout(),
            "band band header row divider row footer header row row footer header row footer");
  EXPECT_EQ(model_.rowCount(), static_cast<int>(model_.Entries().size()));
}

TEST_F(ReviewListModelTest, OpeningAPeriodReplacesOnlyItsOwnEntries) {
  QSignalSpy removed(&model_, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(&model_, &QAbstractItemModel::modelReset);
  Period(1)->SetIsCollapsed(false);
  ASSERT_EQ(removed.size(), 1);
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(reset.size(), 0);
  // Arguments 1 and 2 are the first and last row, both inclusive: 1 to 1 is one entry, and 1 to 3
  // below is three.
  EXPECT_EQ(removed[0][1].toInt(), 1);  // the band of the 2nd, alone
  EXPECT_EQ(removed[0][2].toInt(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 1);  // its header, row and footer
  EXPECT_EQ(inserted[0][2].toInt(), 3);
  EXPECT_TRUE(Layout().startsWith("band header row footer header"));
}

TEST_F(ReviewListModelTest, AToggledChoiceKeepsEveryEntryAndANewAccountReplacesThemAll) {
  QSignalSpy removed(&model_, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
  review_->SetResolve(review_->Rows().Typed()[2]);
  EXPECT_EQ(removed.size(), 0);
  EXPECT_EQ(inserted.size(), 0);

  review_->NextOrApplyCommand()->Execute();
  DrainEvents();
  EXPECT_EQ(Layout(), "header row footer band");
  for (const ReviewListModel::Entry& entry : model_.Entries()) {
    // A period left over from the first account would have another parent than the current groups
    // model.
    EXPECT_EQ(entry.Period->parent(), review_->GroupsModel());
  }
}

}  // namespace review_list_model_test
}  // namespace quintavel::testing
