#include <gtest/gtest.h>

#include <QSignalSpy>
#include <stdexcept>
#include <vector>

#include "Common/TaskCompletionSource.h"
#include "Support/QtMessageCapture.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/AutoCompleteBoxController.h"

namespace quintavel {
namespace {

using testing::DrainEvents;

// A source whose answers the test gives, one pending answer per request.
class PendingSource {
 public:
  AutoCompletePopulator* Populator() { return &populator_; }
  TaskCompletionSource<QVariantList>& Answer(int request) { return answers_.at(request); }
  const std::vector<CancellationToken>& Tokens() const { return tokens_; }

 private:
  QCoro::Task<QVariantList> Populate(QString, CancellationToken cancel) {
    tokens_.push_back(cancel);
    answers_.emplace_back();
    TaskCompletionSource<QVariantList> answer = answers_.back();
    QVariantList rows = co_await answer.Task();
    co_return rows;
  }

  std::vector<TaskCompletionSource<QVariantList>> answers_;
  std::vector<CancellationToken> tokens_;
  AutoCompletePopulator populator_{
      [this](QString text, CancellationToken cancel) { return Populate(text, cancel); }};
};

TEST(AutoCompleteBoxControllerTest, ANewerTextSupersedesTheRowsOfAnOlderOne) {
  PendingSource source;
  AutoCompleteBoxController box;
  box.SetPopulator(source.Populator());
  QSignalSpy populated(&box, &AutoCompleteBoxController::populated);

  box.populate(QStringLiteral("Gr"));
  box.populate(QStringLiteral("Gro"));
  EXPECT_TRUE(source.Tokens()[0].IsCancellationRequested());
  EXPECT_FALSE(source.Tokens()[1].IsCancellationRequested());

  source.Answer(1).SetResult(QVariantList{QStringLiteral("Grocer")});
  source.Answer(0).SetResult(QVariantList{QStringLiteral("Green Grocer"), QStringLiteral("Gym")});
  DrainEvents();
  EXPECT_EQ(box.Items(), QVariantList{QStringLiteral("Grocer")});
  EXPECT_EQ(populated.count(), 1);
}

TEST(AutoCompleteBoxControllerTest, AFailingSourceOffersNothing) {
  PendingSource source;
  AutoCompleteBoxController box;
  box.SetPopulator(source.Populator());
  box.populate(QStringLiteral("a"));
  source.Answer(0).SetResult(QVariantList{QStringLiteral("Apple")});
  DrainEvents();
  ASSERT_EQ(box.Items().size(), 1);

  box.populate(QStringLiteral("ab"));
  testing::ScopedQtMessageCapture warnings;
  source.Answer(1).SetException(std::make_exception_ptr(std::runtime_error("payees unreadable")));
  DrainEvents();
  EXPECT_TRUE(box.Items().isEmpty());
  EXPECT_TRUE(warnings.Contains(QStringLiteral("payees unreadable")));
}

TEST(AutoCompleteBoxControllerTest, AnAnswerAfterTheBoxIsGoneIsDropped) {
  PendingSource source;
  auto box = std::make_unique<AutoCompleteBoxController>();
  box->SetPopulator(source.Populator());
  box->populate(QStringLiteral("a"));
  box.reset();
  EXPECT_TRUE(source.Tokens()[0].IsCancellationRequested());
  source.Answer(0).SetResult(QVariantList{QStringLiteral("Apple")});
  DrainEvents();
}

}  // namespace
}  // namespace quintavel
