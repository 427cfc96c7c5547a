#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "Application/Services/FuzzySearchIndex.h"
#include "Application/Services/FuzzySearchService.h"

namespace quintavel {
namespace {

using ::testing::ElementsAre;

struct Item {
  int Id = 0;
  QString Payee;
  QString Memo;
  QString Account;
  bool operator==(const Item&) const = default;
};

std::vector<FuzzyField<Item>> Fields() {
  return {[](const Item& item) { return item.Payee; }, [](const Item& item) { return item.Memo; },
          // A null selector counts as no field.
          nullptr, [](const Item& item) { return item.Account; }};
}

// A number for each distinct text, from 1 on.
std::uint64_t KeyOf(QHash<QString, std::uint64_t>& keys, const QString& text) {
  const auto known = keys.constFind(text);
  if (known != keys.cend()) return *known;
  const auto key = static_cast<std::uint64_t>(keys.size()) + 1;
  keys.insert(text, key);
  return key;
}

// The items Matches keeps, as the set of positions in item order.
std::vector<std::size_t> Kept(const FuzzySearchIndex& index, const QString& query) {
  std::vector<std::size_t> kept;
  const std::vector<std::uint8_t> matches = index.Matches(query);
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (matches[i]) kept.push_back(i);
  }
  return kept;
}

std::vector<std::size_t> Sorted(std::vector<std::size_t> positions) {
  std::sort(positions.begin(), positions.end());
  return positions;
}

std::vector<int> Ids(const std::vector<Item>& items) {
  std::vector<int> ids;
  for (const Item& item : items) ids.push_back(item.Id);
  return ids;
}

TEST(FuzzySearchIndexTest, RanksAndFiltersAsThePlainSearch) {
  const std::vector<Item> items = {
      {1, "Corner Market", "weekly shop", "Expenses:Food"},
      {2, "Market", "", "Expenses:Food"},
      {3, "Farmers Markt", "apples", "Expenses:Food"},  // a misspelling of the query
      {4, "Bakery", "market day", "Expenses:Food"},
      {5, "Pharmacy", "", "Expenses:Health"},
      {6, "  MARKET  ", "\t", "Expenses:Food"},  // same score as 2: stays after it
  };
  const auto index = FuzzySearchIndex::Build(items, Fields());
  for (const QString query : {"market", "MARKET food", "markte", "mar", "xyz", "ph"}) {
    SCOPED_TRACE(query.toStdString());
    EXPECT_EQ(Ids(index->Select(items, query)),
              Ids(FuzzySearchService::Search(items, query, Fields()).ToVector()));
  }
  EXPECT_THAT(Ids(index->Select(items, "market")), ElementsAre(2, 6, 4, 1, 3));
  EXPECT_TRUE(index->Search("market zzzz").empty());
}

TEST(FuzzySearchIndexTest, ABlankQueryKeepsEveryItemInItsOrder) {
  const std::vector<Item> items = {{1, "b", "", ""}, {2, "a", "", ""}, {3, "", "", ""}};
  const auto index = FuzzySearchIndex::Build(items, Fields());
  for (const QString& query : {QString(), QString(""), QString(" \t ")}) {
    EXPECT_THAT(Ids(index->Select(items, query)), ElementsAre(1, 2, 3));
  }
  EXPECT_TRUE(FuzzySearchIndex::Build(std::vector<Item>{}, Fields())->Search("a").empty());
}

// Beyond ASCII the plain search compares ignoring case by folding, which lower-casing alone does
// not cover (a final sigma, a long s): the index must not lose those matches.
TEST(FuzzySearchIndexTest, MatchesBeyondAsciiAsThePlainSearch) {
  const std::vector<Item> items = {
      {1, "Café Müller", "", ""},    {2, "Straße", "", ""},      {3, "ΟΔΟΣ", "", ""},
      {4, "Ǆemal", "", ""},          {5, "ſaft", "", ""},        {6, "KELVIN", "", ""},
      {7, "İstanbul Kebab", "", ""}, {8, "cafe muller", "", ""}, {9, "Sun Shop", "", ""},
  };
  const auto index = FuzzySearchIndex::Build(items, Fields());
  for (const QString query :
       {"café", "CAFE", "müler", "straße", "strasse", "οδος", "οδοσ", "ǆ", "saft", "ſ", "kelvin",
        "\u212Aelvin", "istanbul", "i\u0307stanbul", "kebap", "ſun", "ſhop"}) {
    SCOPED_TRACE(query.toStdString());
    EXPECT_EQ(Ids(index->Select(items, query)),
              Ids(FuzzySearchService::Search(items, query, Fields()).ToVector()));
    EXPECT_EQ(Kept(*index, query), Sorted(index->Search(query)));
  }
}

// Random items and queries (substrings, misspellings, case changes, words from elsewhere) give
// exactly the plain search's items in its order.
TEST(FuzzySearchIndexTest, RandomisedSearchesEqualThePlainSearch) {
  std::mt19937 random(20261217);
  const QStringList vocabulary = {"market",
                                  "markets",
                                  "groceries",
                                  "grocery",
                                  "café",
                                  "müller",
                                  "rent",
                                  "salary",
                                  "bank",
                                  "a",
                                  "ab",
                                  "abc",
                                  "ok",
                                  "OK",
                                  "Öko",
                                  "straße",
                                  "σας",
                                  "ſun",
                                  "2024-03-15",
                                  "2024-03-16",
                                  "expenses:food:groceries",
                                  "assets:bank:checking",
                                  "x\ty",
                                  "kebab",
                                  "KEBAB",
                                  "kebap",
                                  "lunch",
                                  "dinner",
                                  "zoë",
                                  "zoe",
                                  "fee",
                                  "fees",
                                  "feed"};
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const auto text = [&](int max_words) {
    QString result;
    const int words = static_cast<int>(pick(static_cast<std::size_t>(max_words) + 1));
    for (int i = 0; i < words; ++i) {
      if (i > 0 || pick(4) == 0) result += pick(5) == 0 ? "  " : " ";
      result += vocabulary[static_cast<qsizetype>(pick(vocabulary.size()))];
    }
    if (pick(4) == 0) result = result.toUpper();
    return result;
  };
  std::vector<Item> items;
  for (int i = 0; i < 400; ++i) items.push_back({i, text(3), text(6), text(2)});
  const auto index = FuzzySearchIndex::Build(items, Fields());
  // The same items taken in runs (as separate threads would, one of them empty) and joined.
  std::vector<FuzzySearchIndex::Builder> runs;
  const std::vector<std::pair<std::size_t, std::size_t>> ranges = {
      {0, 150}, {150, 151}, {151, 151}, {151, 290}, {290, items.size()}};
  for (const auto& [start, end] : ranges) {
    runs.emplace_back(4);
    for (std::size_t i = start; i < end; ++i) {
      const std::vector<QString> texts = {items[i].Payee, items[i].Memo, QString(),
                                          items[i].Account};
      runs.back().AddItem(std::span<const QString>(texts));
    }
  }
  const FuzzySearchIndex joined = FuzzySearchIndex::Builder::Merge(std::move(runs));
  ASSERT_EQ(joined.Size(), items.size());
  // The same items with a key for each text (the same text, the same key; the empty field has
  // none), so a text met before is copied.
  QHash<QString, std::uint64_t> key_of;
  FuzzySearchIndex::Builder keyed_builder(4);
  for (const Item& item : items) {
    const std::vector<QString> texts = {item.Payee, item.Memo, QString(), item.Account};
    std::vector<QStringView> views;
    std::vector<std::uint64_t> keys;
    for (const QString& field : texts) {
      views.push_back(field);
      keys.push_back(field.isNull() ? FuzzySearchIndex::Builder::kNoKey : KeyOf(key_of, field));
    }
    keyed_builder.AddItem(std::span<const QStringView>(views), keys);
  }
  const FuzzySearchIndex keyed = std::move(keyed_builder).Build();

  const auto mutate = [&](QString word) {
    if (word.isEmpty()) return word;
    const auto at = static_cast<qsizetype>(pick(static_cast<std::size_t>(word.size())));
    switch (pick(5)) {
      case 0:
        word.remove(at, 1);
        break;
      case 1:
        word.insert(at, QChar(u'a' + static_cast<char16_t>(pick(26))));
        break;
      case 2:
        word[at] = QChar(u'a' + static_cast<char16_t>(pick(26)));
        break;
      case 3:
        word = word.mid(at);
        break;  // a suffix: substring rule
      default:
        word = word.left(at + 1);
        break;  // a prefix
    }
    return word;
  };
  for (int q = 0; q < 300; ++q) {
    QString query;
    const int words = 1 + static_cast<int>(pick(3));
    for (int i = 0; i < words; ++i) {
      QString word = vocabulary[static_cast<qsizetype>(pick(vocabulary.size()))];
      if (pick(3) != 0) word = mutate(word);
      if (pick(6) == 0) word = word.toUpper();
      query += (i > 0 ? " " : "") + word;
    }
    SCOPED_TRACE(query.toStdString());
    ASSERT_EQ(Ids(index->Select(items, query)),
              Ids(FuzzySearchService::Search(items, query, Fields()).ToVector()));
    ASSERT_EQ(Kept(*index, query), Sorted(index->Search(query)));
    ASSERT_EQ(joined.Search(query), index->Search(query));
    ASSERT_EQ(Kept(joined, query), Kept(*index, query));
    ASSERT_EQ(keyed.Search(query), index->Search(query));
    ASSERT_EQ(Kept(keyed, query), Kept(*index, query));
  }
}

// More distinct keys in a column than a builder remembers: the texts past that are read as
// unkeyed ones, and the index is the one built without keys.
TEST(FuzzySearchIndexTest, KeysPastTheRememberedOnesIndexAsTextsWithout) {
  std::vector<QString> texts;
  for (int i = 0; i < 70'000; ++i) {
    texts.push_back(i % 3 == 0 ? QStringLiteral("Café %1").arg(i % 50)
                               : QStringLiteral("shop %1 Zoë").arg(i));
  }
  FuzzySearchIndex::Builder plain(1);
  FuzzySearchIndex::Builder keyed(1);
  QHash<QString, std::uint64_t> key_of;
  for (const QString& text : texts) {
    plain.AddItem(std::span<const QString>(&text, 1));
    const QStringView view = text;
    const std::uint64_t key = KeyOf(key_of, text);
    keyed.AddItem(std::span<const QStringView>(&view, 1), std::span<const std::uint64_t>(&key, 1));
  }
  const FuzzySearchIndex without = std::move(plain).Build();
  const FuzzySearchIndex with = std::move(keyed).Build();
  for (const QString query : {"cafe 7", "shop 69998", "zoe 4", "shop 12 zoë", "caffe"}) {
    SCOPED_TRACE(query.toStdString());
    EXPECT_EQ(with.Search(query), without.Search(query));
  }
}

}  // namespace
}  // namespace quintavel
