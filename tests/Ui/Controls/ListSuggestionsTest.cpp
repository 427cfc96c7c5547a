#include <gtest/gtest.h>

#include "Support/WaitFor.h"
#include "Ui/Controls/ListSuggestions.h"

namespace quintavel::testing {
namespace {

TEST(ListSuggestionsTest, OffersTheNamesContainingTheTextIgnoringCaseInTheirOrder) {
  ListSuggestions suggestions;
  suggestions.SetItems({"Groceries", "Rent", "Dining out", "Gifts"});
  const struct {
    const char* text;
    QVariantList expected;
  } cases[] = {
      {"", {"Groceries", "Rent", "Dining out", "Gifts"}},
      {"g", {"Groceries", "Dining out", "Gifts"}},
      {"RENT", {"Rent"}},
      {"out", {"Dining out"}},
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WaitFor(suggestions.PopulateAsync(QString::fromLatin1(c.text))), c.expected)
        << c.text;
  }
}

}  // namespace
}  // namespace quintavel::testing
