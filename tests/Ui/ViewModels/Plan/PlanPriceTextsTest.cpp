/*
 * Checks how the outcome of a price fetch becomes two separate texts, one for the status and one
 * for the errors, either of which may be empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Application/Contracts/IPriceFetchService.h"
#include "Ui/ViewModels/Plan/PlanPriceTexts.h"

namespace quintavel {
namespace plan_price_texts_test {

TEST(PlanPriceTextsTest, AFetchSaysWhatItAddedWhatStillLacksARateAndWhatFailed) {
  struct Case {
    const char* name;
    PriceFetchResult result;
    const char* status;
    const char* errors;
  };
  // Errors are joined with a semicolon. With errors and nothing added the status stays empty,
  // since "up to date" would be untrue.
  const std::vector<Case> cases = {
      {"nothing needed", {}, "Prices are up to date.", ""},
      {"some added", {.Added = 3}, "Added 3 price(s).", ""},
      {"some still missing",
       {.Added = 1, .StillUnpriced = {"CHF", "GBP"}},
       "Added 1; still missing a rate for CHF, GBP.",
       ""},
      {"only failures",
       {.Errors = {Error::NotFound("no service"), Error::NotFound("no file")}},
       "",
       "no service; no file"},
      {"added despite a failure",
       {.Added = 2, .Errors = {Error::NotFound("no file")}},
       "Added 2 price(s).",
       "no file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanPriceTexts::FetchStatus(c.result), c.status) << c.name;
    EXPECT_EQ(PlanPriceTexts::FetchErrors(c.result), c.errors) << c.name;
  }
  EXPECT_EQ(PlanPriceTexts::Added(1), "Added 1 price(s).");
  // Nothing added gives an empty text here; the "up to date" sentence belongs to FetchStatus.
  EXPECT_EQ(PlanPriceTexts::Added(0), "");
}

}  // namespace plan_price_texts_test
}  // namespace quintavel
