/*
 * Drives the add-price view model directly through its setters and commands, with no window. Tests
 * build a dialog from suggestion texts and a reporting code, edit it, and then read either its
 * state or the price that its completion task yields. A third constructor argument, the saver,
 * turns confirming into an asynchronous save, so those tests drain the event loop before they look
 * at the outcome.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <stdexcept>

#include "Support/WaitFor.h"
#include "Ui/ViewModels/Modals/AddPriceViewModel.h"

namespace quintavel {
namespace add_price_view_model_test {

using ::quintavel::testing::WaitFor;

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// Looks at IsCompleted first so that it does not wait on a dialog that is still open. An empty
// result therefore means either "still open" or "ended without a price"; a test that must tell
// these apart checks IsCompleted itself.
std::optional<Price> Answer(AddPriceViewModel& dialog) {
  if (!dialog.IsCompleted()) return std::nullopt;
  const Option<Price> price = WaitFor(dialog.Completion().Task());
  return price.HasValue() ? std::optional<Price>(price.Value()) : std::nullopt;
}

TEST(AddPriceViewModelTest, StartsWithTheFirstSuggestionTodayAndNoRate) {
  AddPriceViewModel dialog(MakeTextList({"EUR", "AAPL"}), QStringLiteral("USD"));
  EXPECT_EQ(dialog.Commodity(), "EUR");
  EXPECT_EQ(dialog.Suggestions(), QStringList({"EUR", "AAPL"}));
  EXPECT_EQ(dialog.ReportingCode(), "USD");
  EXPECT_EQ(dialog.Date(), QDate::currentDate());
  EXPECT_EQ(dialog.DateText(), QDate::currentDate().toString(Qt::ISODate));
  EXPECT_FALSE(dialog.CanConfirm());

  AddPriceViewModel empty(MakeTextList({}), QStringLiteral("USD"));
  // The rate is valid and the date starts as today, so the empty commodity alone is what blocks
  // confirming.
  empty.SetRate(QStringLiteral("2"));
  EXPECT_EQ(empty.Commodity(), "");
  EXPECT_FALSE(empty.CanConfirm());
}

TEST(AddPriceViewModelTest, RatesAreReadInTheInvariantFormAndMustBePositive) {
  struct Case {
    const char* text;
    const char* value;  // nullptr: not a valid rate
  };
  // Commas after a leading digit are dropped wherever they stand, so "1,5" reads as 15 and not as
  // 1.5. A comma at the start (",5") or after the decimal point ("1.000,5") is refused. A plus may
  // lead or trail, but exponents, currency signs and brackets are not accepted.
  const Case cases[] = {
      {"1.08", "1.08"}, {"  2.5  ", "2.5"}, {"1,234.5", "1234.5"}, {"1,5", "15"},
      {"+3", "3"},      {"3+", "3"},        {".5", "0.5"},         {"7.", "7"},
      {"0", nullptr},   {"-2", nullptr},    {"2-", nullptr},       {"abc", nullptr},
      {"", nullptr},    {"   ", nullptr},   {"1e3", nullptr},      {"$5", nullptr},
      {"(5)", nullptr}, {"1.2.3", nullptr}, {",5", nullptr},       {"1.000,5", nullptr},
      {"- 2", nullptr}, {"+-2", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<Decimal> parsed = AddPriceViewModel::ParseRate(QString::fromLatin1(c.text));
    if (c.value) {
      // Has to be an ASSERT, because the next line dereferences the optional.
      ASSERT_TRUE(parsed.has_value()) << '"' << c.text << '"';
      EXPECT_EQ(*parsed, D(c.value)) << '"' << c.text << '"';
    } else {
      EXPECT_FALSE(parsed.has_value()) << '"' << c.text << '"';
    }
  }
}

TEST(AddPriceViewModelTest, TheReportingCurrencyCannotBePricedInItself) {
  AddPriceViewModel dialog(MakeTextList({"EUR"}), QStringLiteral("USD"));
  dialog.SetRate(QStringLiteral("1"));
  // "$" counts as USD, and the code is compared without regard to case or outer blanks. "A$"
  // passes, so merely containing the sign does not make a commodity the reporting currency.
  const struct {
    const char* commodity;
    bool can_confirm;
  } cases[] = {{"$", false},  {"usd", false}, {" USD ", false}, {"  ", false},
               {"EUR", true}, {"A$", true},   {"AAPL", true}};
  for (const auto& c : cases) {
    dialog.SetCommodity(QString::fromUtf8(c.commodity));
    EXPECT_EQ(dialog.CanConfirm(), c.can_confirm) << c.commodity;
  }
}

TEST(AddPriceViewModelTest, EditsAnnounceCanConfirm) {
  AddPriceViewModel dialog(MakeTextList({"EUR"}), QStringLiteral("USD"));
  QSignalSpy can_confirm(&dialog, &AddPriceViewModel::canConfirmChanged);
  dialog.SetRate(QStringLiteral("1.1"));
  dialog.SetCommodity(QStringLiteral("GBP"));
  dialog.SetDateText(QStringLiteral("2024-13-40"));
  // One signal for each edit, not for each change of value: going from EUR to GBP leaves
  // CanConfirm true and is still announced.
  EXPECT_EQ(can_confirm.size(), 3);
  EXPECT_FALSE(dialog.IsDateValid());
  EXPECT_FALSE(dialog.CanConfirm()) << "a date that is no date cannot be saved";
  // 2024 is a leap year, so 29 February exists and the dialog becomes confirmable again.
  dialog.SetDateText(QStringLiteral("2024-02-29"));
  EXPECT_TRUE(dialog.CanConfirm());
  EXPECT_EQ(dialog.Date(), QDate(2024, 2, 29));
}

TEST(AddPriceViewModelTest, ConfirmingAnswersThePriceWithTheTrimmedCommodity) {
  AddPriceViewModel dialog(MakeTextList({}), QStringLiteral("USD"));
  dialog.SetCommodity(QStringLiteral("  EUR "));
  dialog.SetRate(QStringLiteral("1.08"));
  dialog.SetDate(QDate(2024, 5, 1));
  dialog.ConfirmCommand()->Execute();
  // Follows the confirm directly; the first ending has to win, otherwise Answer would come back
  // empty.
  dialog.Cancel();
  EXPECT_EQ(Answer(dialog), (Price{QDate(2024, 5, 1), "EUR", "USD", D("1.08")}))
      << "a cancel after the confirm changes nothing";
}

TEST(AddPriceViewModelTest, AnEmptyDateIsToday) {
  AddPriceViewModel dialog(MakeTextList({"EUR"}), QStringLiteral("USD"));
  dialog.SetRate(QStringLiteral("2"));
  // Empty text differs from unreadable text: both can leave the dialog without a typed date, but
  // the empty one may be confirmed and today is filled into the answer.
  dialog.SetDateText(QString());
  EXPECT_EQ(dialog.Date(), std::nullopt);
  EXPECT_TRUE(dialog.CanConfirm());
  dialog.Confirm();
  ASSERT_TRUE(Answer(dialog));
  EXPECT_EQ(Answer(dialog)->Date, QDate::currentDate());
}

TEST(AddPriceViewModelTest, AnInvalidRateIsIgnoredAndDismissingAnswersNothing) {
  AddPriceViewModel dialog(MakeTextList({"EUR"}), QStringLiteral("USD"));
  dialog.SetRate(QStringLiteral("-2"));
  // Calls the method and not the command, so Confirm itself has to refuse the rate whatever the
  // command's CanExecute says.
  dialog.Confirm();
  EXPECT_FALSE(dialog.IsCompleted());
  dialog.DismissCommand()->Execute();
  // Checked separately because Answer would give the same empty result for a dialog that never
  // ended.
  ASSERT_TRUE(dialog.IsCompleted());
  EXPECT_FALSE(WaitFor(dialog.Completion().Task()).HasValue());
}

TEST(AddPriceViewModelTest, WithASaverTheDialogEndsOnlyAfterTheSaveSucceeds) {
  std::vector<Price> saved;
  // The saver captures this by reference, so assigning it later changes what the next save
  // returns. Both captured locals are declared before the dialog and so outlive it.
  Result<int> answer = Error{ErrorCode::Exception, QStringLiteral("disk full")};
  AddPriceViewModel dialog(MakeTextList({"EUR"}), QStringLiteral("USD"),
                           [&](Price price) -> QCoro::Task<Result<int>> {
                             saved.push_back(price);
                             co_return answer;
                           });
  dialog.SetRate(QStringLiteral("1.1"));

  dialog.Confirm();
  testing::DrainEvents();
  EXPECT_FALSE(dialog.IsCompleted()) << "a failed save keeps the dialog open";
  EXPECT_EQ(dialog.ErrorMessage(), "The price could not be saved: disk full");
  EXPECT_FALSE(dialog.IsSaving());
  // No count at all after a failure, in contrast to the 0 below, which is a successful save that
  // reported zero.
  EXPECT_FALSE(dialog.SavedCount());

  answer = 0;
  dialog.Confirm();
  testing::DrainEvents();
  EXPECT_EQ(dialog.ErrorMessage(), "");
  EXPECT_EQ(dialog.SavedCount(), 0);
  ASSERT_TRUE(Answer(dialog));
  // The saver notes the price before it answers, so the failed attempt counts as well: one failure
  // and one success.
  EXPECT_EQ(saved.size(), 2u);
}

TEST(AddPriceViewModelTest, EscapeDuringTheSaveLeavesTheEndToTheSave) {
  // Keeps the saver suspended until the test sets a result, which makes the state in the middle of
  // a save observable.
  TaskCompletionSource<Result<int>> save_done;
  AddPriceViewModel dialog(MakeTextList({"EUR"}), QStringLiteral("USD"),
                           [&](Price) -> QCoro::Task<Result<int>> {
                             Result<int> saved = co_await save_done.Task();
                             co_return saved;
                           });
  dialog.SetRate(QStringLiteral("1.1"));
  dialog.Confirm();
  EXPECT_TRUE(dialog.IsSaving());
  EXPECT_FALSE(dialog.DismissCommand()->CanExecute());
  // Bypasses the disabled command, to show that Cancel itself is ignored while a save is running.
  dialog.Cancel();
  EXPECT_FALSE(dialog.IsCompleted()) << "the price may be written already";

  save_done.TrySetResult(1);
  testing::DrainEvents();
  EXPECT_EQ(dialog.SavedCount(), 1);
  EXPECT_TRUE(Answer(dialog)) << "answered with the saved price";
  EXPECT_TRUE(dialog.DismissCommand()->CanExecute());
}

TEST(AddPriceViewModelTest, ASaverThatThrowsIsShownLikeAFailure) {
  AddPriceViewModel dialog(MakeTextList({"EUR"}), QStringLiteral("USD"),
                           [](Price) -> QCoro::Task<Result<int>> {
                             throw std::runtime_error("prices file locked");
                             // Never reached, but it makes the lambda a coroutine: the exception
                             // is then stored in the task and surfaces when the task is awaited,
                             // not at the call.
                             co_return 0;
                           });
  dialog.SetRate(QStringLiteral("1.1"));
  dialog.Confirm();
  testing::DrainEvents();
  EXPECT_FALSE(dialog.IsCompleted());
  EXPECT_EQ(dialog.ErrorMessage(), "The price could not be saved: prices file locked");
}

TEST(AddPriceViewModelTest, SuggestionsThatBeginWithTheTypedLettersAreOffered) {
  AddPriceViewModel dialog(MakeTextList({"EUR", "AAPL", "eth", "GBP"}), QStringLiteral("USD"));
  // Matching ignores case, so "e" finds both "EUR" and "eth", in the order of the list.
  const QVariantList rows = WaitFor(dialog.SuggestionPopulator()->PopulateAsync("e"));
  EXPECT_EQ(rows, QVariantList({"EUR", "eth"}));
}

}  // namespace add_price_view_model_test
}  // namespace quintavel
