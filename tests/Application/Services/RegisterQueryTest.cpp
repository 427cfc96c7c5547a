/*
 * Checks how the register turns a list of records into filtered, ordered rows with running
 * balances, and that its account and search indexes give the same answers as plain code. Queries
 * return positions in the shared record list, so results are compared as payees or as positions.
 * Small cases state the expected rows outright, while generated ones work them out the slow way,
 * with a stable sort, a hash or a plain search. The generators use fixed seeds, so a failing run
 * repeats with the same standard library. A query can be handed both indexes or run without them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#include "Application/Services/FuzzySearchService.h"
#include "Application/Services/RegisterQuery.h"
#include "Domain/Entities/RecordList.h"

namespace quintavel::testing {
namespace {

using ::testing::ElementsAre;

Posting At(const QString& account, int amount) {
  return Posting{.Account = AccountPath(account), .Amount = Money(Decimal(amount), "$")};
}

// The number goes into byte 15 and the other bytes stay zero, so records of one day are ordered by
// it. It must lie between 0 and 255: the cast would turn 256 into 0 and make two ids equal.
Record Make(const QString& payee, QDate date, std::vector<Posting> postings, int id = 0) {
  Record record;
  record.Payee = payee;
  record.Date = date;
  RecordId::ByteArray bytes{};
  bytes[15] = static_cast<std::uint8_t>(id);
  record.Id = RecordId(bytes);
  return record.WithPostings(std::move(postings));
}

// Filtered holds positions in Source, so the payees come out in row order, and ElementsAre then
// checks the order as well as the content.
QStringList Payees(const RegisterQueryResult& result) {
  QStringList payees;
  for (std::uint32_t i : result.Filtered) payees.append((*result.Source)[i].Payee);
  return payees;
}

// The same records for each test, const and shared. They are not in register order throughout: on
// 1 March id 4 is listed before id 3. By its postings the budget allocation is an ordinary record;
// its payee is what sets it apart.
class RegisterQueryTest : public ::testing::Test {
 protected:
  std::shared_ptr<const RecordList> records_ =
      std::make_shared<const RecordList>(std::vector<Record>{
          Make("Opening", QDate(2024, 1, 1),
               {At("Assets:Checking", 100), At("Equity:Opening", -100)}, 1),
          // Two postings to the account: only the first counts towards its balance.
          Make("Shuffle", QDate(2024, 2, 1),
               {At("Assets:Checking", -10), At("Assets:Checking", 10), At("Expenses:Fees", 0)}, 2),
          Make("Late b", QDate(2024, 3, 1), {At("Assets:Checking", -5), At("Expenses:Food", 5)}, 4),
          Make("Late a", QDate(2024, 3, 1), {At("Assets:Checking", -1), At("Expenses:Food", 1)}, 3),
          Make("Budget allocation", QDate(2024, 3, 2),
               {At("Assets:Checking", -50), At("Expenses:Food", 50)}, 5),
          Make("Elsewhere", QDate(2024, 3, 3), {At("Assets:Savings", -7), At("Expenses:Food", 7)},
               6),
      });
};

TEST_F(RegisterQueryTest, NewestFirstWithGreaterIdsFirstWithinADay) {
  const RegisterQueryResult result = RegisterQuery::Run(records_, RegisterFilter{});
  // The budget allocation of 2 March is absent although the filter is empty: the register leaves
  // it out by default.
  EXPECT_THAT(Payees(result), ElementsAre("Elsewhere", "Late b", "Late a", "Shuffle", "Opening"));
  // With no account selected there is nothing to keep a running balance for.
  EXPECT_TRUE(result.Balances.isEmpty());
}

TEST_F(RegisterQueryTest, BalancesFollowTheWholeHistoryWhateverTheDateRange) {
  RegisterFilter filter;
  filter.SelectedAccounts = {"Checking"};
  filter.AccountsNarrowed = true;
  // Both bounds belong to the range, so a start and an end on the same day keep that day's two
  // records.
  filter.Start = QDate(2024, 3, 1);
  filter.End = QDate(2024, 3, 1);
  const RegisterQueryResult result = RegisterQuery::Run(records_, filter);
  EXPECT_THAT(Payees(result), ElementsAre("Late b", "Late a"));
  // Builds the id the way Make lays it out, so that balances can be asked for by number.
  const auto balance = [&](int id) {
    RecordId::ByteArray bytes{};
    bytes[15] = static_cast<std::uint8_t>(id);
    return result.Balances.value(RecordId(bytes));
  };
  // The balances run in order of date and id: 100 from the opening, less 10 is 90, less 1 is 89,
  // less 5 is 84. Shuffle lies outside the range but still has its balance. Its second posting of
  // 10 isn't added back; that would give 100 here.
  EXPECT_EQ(balance(2), Decimal(90));
  EXPECT_EQ(balance(3), Decimal(89));
  EXPECT_EQ(balance(4), Decimal(84));
  // Position 4 is the budget allocation. Asking with contains tells a missing entry from a balance
  // of zero.
  EXPECT_FALSE(result.Balances.contains(records_->at(4).Id));
}

// The index keeps days in 32 bits: the first and last days a journal can hold, and the days next
// to a bound, stay apart.
TEST(RegisterQueryDaysTest, TheEarliestAndLatestDatesSortAndFilterAsDates) {
  // Each end has a neighbour one day away, so a day number that was cut short or rounded would
  // merge or swap a pair. As Julian days they run from 1721426 for First to 5373484 for Last.
  const auto records = std::make_shared<const RecordList>(std::vector<Record>{
      Make("Last", QDate(9999, 12, 31), {At("Assets:Checking", 1)}, 1),
      Make("First", QDate(1, 1, 1), {At("Assets:Checking", 2)}, 2),
      Make("Before", QDate(1, 1, 2), {At("Assets:Checking", 3)}, 3),
      Make("Almost last", QDate(9999, 12, 30), {At("Assets:Checking", 4)}, 4),
  });
  EXPECT_THAT(Payees(RegisterQuery::Run(records, RegisterFilter{})),
              ElementsAre("Last", "Almost last", "Before", "First"));
  RegisterFilter filter;
  // The range leaves out one day at each end, so First and Last go while their neighbours, which
  // lie exactly on the bounds, stay.
  filter.Start = QDate(1, 1, 2);
  filter.End = QDate(9999, 12, 30);
  EXPECT_THAT(Payees(RegisterQuery::Run(records, filter)), ElementsAre("Almost last", "Before"));
  filter.Start = QDate(9999, 12, 31);
  // Without an end the range is open upwards, and a start on the last day leaves a single record.
  filter.End.reset();
  EXPECT_THAT(Payees(RegisterQuery::Run(records, filter)), ElementsAre("Last"));
}

TEST_F(RegisterQueryTest, SearchFindsDatesAndFirstAmounts) {
  RegisterFilter filter;
  // A year and month are enough to match the date text, and Shuffle is the one record of February.
  filter.SearchText = "2024-02";
  EXPECT_THAT(Payees(RegisterQuery::Run(records_, filter)), ElementsAre("Shuffle"));
  // Elsewhere's first amount is -7; its search text has two decimals, so 7.00 finds it even though
  // it was built from a whole number.
  filter.SearchText = "7.00";
  EXPECT_THAT(Payees(RegisterQuery::Run(records_, filter)), ElementsAre("Elsewhere"));
}

TEST_F(RegisterQueryTest, SortsByAColumnKeepingNewestFirstAmongEquals) {
  RegisterQueryResult result = RegisterQuery::Run(records_, RegisterFilter{});
  // The column takes the first posting's amount with its sign: -10, -7, -5, -1, 100. The sort
  // changes the result in place, so the next call starts from this order.
  RegisterQuery::SortByColumn(result, "Amount", true);
  EXPECT_THAT(Payees(result), ElementsAre("Shuffle", "Elsewhere", "Late b", "Late a", "Opening"));
  RegisterQuery::SortByColumn(result, "Date", true);
  EXPECT_THAT(Payees(result).first(1), ElementsAre("Opening"));
}

// Text columns sort by their lower-cased text, equal texts keeping the order they had; the same
// text may come as one shared string or as separate strings in other letter cases.
TEST(RegisterSortTest, TextColumnsSortByLowerCaseTextKeepingTheOrderOfEquals) {
  std::mt19937 random(75);
  // The count must be at least 1: with 0 the unsigned n - 1 wraps round to the largest value.
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const QStringList shared = {"Market", "market", "MARKET", "Café",    "café",
                              "Zoë",    "",       "Ärzte",  "apotheke"};
  // Food and food differ in case alone, so rows showing them count as equal and must keep their
  // order.
  const QStringList accounts = {"Assets:Checking", "Assets:Savings", "Expenses:Food",
                                "Expenses:food",   "Income:Salary",  "Liabilities:Visa"};
  std::vector<Record> list;
  for (int i = 0; i < 400; ++i) {
    // Every other payee is a string of its own (not shared with any other record).
    QString payee = shared[static_cast<qsizetype>(pick(shared.size()))];
    // This constructor copies the characters into a buffer of its own, so equal payees turn up
    // both with and without shared data. Whether two strings share their data must not affect
    // where they sort.
    if (i % 2 == 0) payee = QString(payee.constData(), payee.size());
    Record record = Make(payee, QDate(2024, 1, 1).addDays(static_cast<qint64>(pick(30))),
                         {At(accounts[static_cast<qsizetype>(pick(accounts.size()))], 5),
                          At(accounts[static_cast<qsizetype>(pick(accounts.size()))], -5)},
                         static_cast<int>(pick(256)));
    // About a third of the records have no memo. They sort as empty text, together with those
    // whose memo is "".
    if (pick(3) != 0) record.SetMemo(shared[static_cast<qsizetype>(pick(shared.size()))]);
    list.push_back(std::move(record));
  }
  const auto records = std::make_shared<const RecordList>(list);
  // The expected sort text, worked out afresh for each comparison; a record without the account
  // gets an empty one. The texts are compared by character code, not by the rules of a language,
  // so "ärzte" comes after "zoë".
  const auto key = [](const Record& record, const QString& column) {
    if (column == "Payee") return record.Payee.toLower();
    if (column == "Memo") return record.Memo().value_or(QString()).toLower();
    const std::optional<AccountPath> account =
        column == "Account" ? record.PrimaryAccount() : record.CategoryAccount();
    return account ? account->DisplayName().toLower() : QString();
  };
  for (const QString column : {"Payee", "Memo", "Account", "Category"}) {
    for (const bool ascending : {true, false}) {
      SCOPED_TRACE((column + (ascending ? " up" : " down")).toStdString());
      // Each pass needs a new result, because sorting changes it in place and equal texts keep the
      // order they came in with.
      RegisterQueryResult result = RegisterQuery::Run(records, RegisterFilter{});
      std::vector<std::uint32_t> expected = result.Filtered;
      std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
        const QString ka = key(list[a], column);
        const QString kb = key(list[b], column);
        // Descending swaps the operands instead of reversing the sorted list, which would also
        // turn round the equal ones.
        return ascending ? ka < kb : kb < ka;
      });
      RegisterQuery::SortByColumn(result, column, ascending);
      EXPECT_EQ(result.Filtered, expected);
    }
  }
}

// The date order of a list is the one sorting by date and id gives, records with equal dates and
// ids in list order, whether or not the list came in date order.
TEST(RegisterAccountIndexTest, ChronologicalOrderIsDateThenIdWithEqualsInListOrder) {
  std::mt19937 random(7);
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  std::vector<Record> list;
  // Twelve days times four ids make 48 pairs for 300 records, so some records are certain to tie
  // on both and list order has to decide.
  for (int i = 0; i < 300; ++i) {
    // Few ids, so records of one day often share theirs (look-alikes).
    list.push_back(Make(QString::number(i),
                        QDate(2024, 5, 1).addDays(static_cast<qint64>(pick(12))),
                        {At("Assets:Checking", 1)}, static_cast<int>(pick(4))));
  }
  // Sorted by date alone, so the ids within a day are still mixed. A list that arrives in date
  // order still needs each day put in order.
  std::vector<Record> dated = list;
  std::stable_sort(dated.begin(), dated.end(),
                   [](const Record& a, const Record& b) { return a.Date < b.Date; });
  for (const std::vector<Record>* records : {&list, &dated}) {
    // Positions refer to the list under test, so the expected order is worked out separately for
    // each of the two.
    std::vector<std::uint32_t> expected(records->size());
    std::iota(expected.begin(), expected.end(), std::uint32_t{0});
    std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
      return RegisterQuery::SortsBefore((*records)[a], (*records)[b]);
    });
    EXPECT_EQ(RegisterAccountIndex::Build(*records)->Chronological, expected);
  }
}

// Generated records and typed queries: the register shows exactly the records the plain search
// keeps (every record's searchable texts scored), newest first, and the register's index ranks
// them as the plain search does.
TEST(RegisterAccountIndexTest, NumbersAccountsByContentWhetherOrNotTheirPathsAreShared) {
  // Copies of this one path go into two records, while AccountPath("Expenses:Food") below is built
  // apart with the same content. Both have to get the same number.
  const AccountPath food(QStringLiteral("Expenses:Food"));
  const auto posting = [](AccountPath account) {
    return Posting{.Account = std::move(account), .Amount = Money(Decimal(1), "$")};
  };
  const std::vector<Record> records{
      Make("a", QDate(2024, 1, 1), {posting(food), posting(AccountPath("Assets:Bank"))}, 1),
      Make("b", QDate(2024, 1, 2),
           {posting(food), posting(AccountPath("Expenses:Food")),
            posting(AccountPath("[Expenses:Food]")), posting(AccountPath("Assets:Bank"))},
           2),
      // A path without segments is not the default path.
      Make("c", QDate(2024, 1, 3),
           {posting(AccountPath()), posting(AccountPath(QStringList(), false)),
            posting(AccountPath())},
           3),
  };
  const auto index = RegisterAccountIndex::Build(records);
  // Accounts are numbered by first appearance: Food 0, Bank 1, the bracketed Food 2, the default
  // path 3 and the path without segments 4. The nine entries are the postings of a, b and c one
  // after another.
  EXPECT_THAT(index->PostingAccounts, ElementsAre(0, 1, 0, 0, 2, 1, 3, 4, 3));
  // Record i owns the entries from RecordStart[i] up to, but not including, RecordStart[i + 1], so
  // b has 2 to 5. The closing 9 gives the last record an end as well.
  EXPECT_THAT(index->RecordStart, ElementsAre(0, 2, 6, 9));
  ASSERT_EQ(index->Accounts.size(), 5u);
  EXPECT_EQ(index->Accounts[0].DisplayName, "Food");
  EXPECT_EQ(index->Accounts[0].Type, AccountType::Expense());
  EXPECT_FALSE(index->Accounts[0].IsVirtual);
  // Brackets make a path virtual, which makes it a different account from the plain one with the
  // same display name.
  EXPECT_TRUE(index->Accounts[2].IsVirtual);
}

// A long list is indexed in stretches side by side: the accounts still take their numbers in
// the order the whole list first names them (some only deep into the list, some spelled apart
// from a shared path), and the records of a day that spans two stretches still sort together.
TEST(RegisterAccountIndexTest, AListTakenInStretchesIndexesAsOnePass) {
  std::mt19937 random(11);
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const std::vector<AccountPath> shared = {AccountPath("Assets:Checking"),
                                           AccountPath("Expenses:Food"), AccountPath("[Budget]")};
  std::vector<Record> list;
  constexpr int kRecords = 140'000;
  for (int i = 0; i < kRecords; ++i) {
    std::vector<Posting> postings;
    // No amount is set, since the checks here depend on the account, payee, date and id.
    postings.push_back(Posting{.Account = shared[pick(shared.size())]});
    // New accounts keep coming up all along the list, each named again a little later.
    if (i % 997 == 0 || i % 997 == 13) {
      // Records 0 and 13 name Other 0, records 997 and 1010 name Other 1, and so on up to Other
      // 140. The last of them first appear close to the end of the list, so numbers given within a
      // stretch must be brought in line with those before it.
      postings.push_back(At("Expenses:Other " + QString::number(i / 997), 1));
    }
    // Built anew each time with the text of one of the shared paths, so it has to be recognised by
    // content.
    if (pick(4) == 0) postings.push_back(At("Expenses:Food", 2));
    // Each fiftieth record gets the payee that the register hides. The day changes every 650
    // records and there are only 200 ids, so each day is sure to hold equal ids that list order
    // must settle.
    list.push_back(Make(i % 50 == 0 ? RegisterQuery::kBudgetAllocation : QStringLiteral("Shop"),
                        QDate(2020, 1, 1).addDays(i / 650), std::move(postings),
                        static_cast<int>(pick(200))));
  }
  const auto index = RegisterAccountIndex::Build(list);

  // The reference numbering, made in a single pass: an account takes the next number when its text
  // is first met.
  QHash<QString, std::uint32_t> numbers;
  std::vector<std::uint32_t> accounts;
  std::vector<std::uint32_t> starts;
  for (const Record& record : list) {
    // Taken before the record's postings are added, so it marks where they begin.
    starts.push_back(static_cast<std::uint32_t>(accounts.size()));
    for (const Posting& posting : *record.Postings) {
      const QString key = posting.Account.Text();
      // The size is read before the insertion, so the first account gets 0.
      if (!numbers.contains(key)) numbers.insert(key, static_cast<std::uint32_t>(numbers.size()));
      accounts.push_back(numbers.value(key));
    }
  }
  // One more start than there are records, to close the last one.
  starts.push_back(static_cast<std::uint32_t>(accounts.size()));
  // Fatal on failure, since the loop below indexes Accounts by the expected numbers.
  ASSERT_EQ(index->Accounts.size(), static_cast<std::size_t>(numbers.size()));
  for (auto it = numbers.begin(); it != numbers.end(); ++it) {
    EXPECT_EQ(index->Accounts[it.value()].DisplayName, AccountPath(it.key()).DisplayName());
  }
  EXPECT_TRUE(index->PostingAccounts == accounts);
  EXPECT_TRUE(index->RecordStart == starts);
  ASSERT_EQ(index->Hidden.size(), list.size());
  ASSERT_EQ(index->Days.size(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Hidden is 1 at positions 0, 50, 100 and so on. ASSERT stops at the first mismatch instead of
    // reporting one for each of the 140,000 records.
    ASSERT_EQ(index->Hidden[i], i % 50 == 0 ? 1 : 0) << i;
    ASSERT_EQ(index->Days[i], list[i].Date.toJulianDay()) << i;
  }
  std::vector<std::uint32_t> expected(list.size());
  std::iota(expected.begin(), expected.end(), std::uint32_t{0});
  std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    return RegisterQuery::SortsBefore(list[a], list[b]);
  });
  EXPECT_TRUE(index->Chronological == expected);
}

TEST(RegisterSearchTest, ShowsExactlyWhatThePlainSearchKeeps) {
  std::mt19937 random(34);
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  // Texts that are awkward to fold: ß becomes two letters in upper case, İ and ſ have unusual case
  // partners, and there are accents, doubled and outer spaces, an empty payee and single letters.
  const QStringList payees = {"Corner Market",
                              "Café Zoë",
                              "MÜLLER & Söhne",
                              "Straße 12",
                              "Groceries  Plus",
                              "Pharmacy",
                              "ſun Shop",
                              "İstanbul Kebab",
                              "crème brûlée",
                              "Rent",
                              "",
                              "  Salary ",
                              "Ok",
                              "a b c"};
  const QStringList memos = {"weekly shop", "naïve\ttab",    "12.50 back", "2024-03 refund",
                             "ΟΔΟΣ",        "KELVIN \u212A", "market day"};
  const QStringList accounts = {"Assets:Bank:Checking",
                                "Assets:Savings",
                                "Liabilities:CreditCard:Visa",
                                "Expenses:Food:Groceries",
                                "Expenses:Café",
                                "Income:Salary",
                                "Expenses:Rent",
                                "Cash"};
  std::vector<Record> list;
  for (int i = 0; i < 500; ++i) {
    Record record;
    record.Payee = payees[static_cast<qsizetype>(pick(payees.size()))];
    if (pick(2) == 0) record.SetMemo(memos[static_cast<qsizetype>(pick(memos.size()))]);
    record.Date = QDate(2023, 1, 1).addDays(static_cast<qint64>(pick(900)));
    RecordId::ByteArray bytes{};
    // All bytes are random, so the order by id has nothing to do with the order in the list.
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(pick(256));
    record.Id = RecordId(bytes);
    // Ranges from -1000.00 to 999.99 in steps of a cent.
    const Decimal amount = Decimal(static_cast<int>(pick(200000)) - 100000) / Decimal(100);
    const QString first = accounts[static_cast<qsizetype>(pick(accounts.size()))];
    const QString second = accounts[static_cast<qsizetype>(pick(accounts.size()))];
    std::vector<Posting> postings = {
        Posting{.Account = AccountPath(first), .Amount = Money(amount, "$")},
        Posting{.Account = AccountPath(second), .Amount = Money(-amount, "$")}};
    // About one record in five also has a virtual posting without an amount.
    if (pick(5) == 0) postings.push_back(Posting{.Account = AccountPath("Budget:Food", true)});
    list.push_back(record.WithPostings(std::move(postings)));
  }
  const auto records = std::make_shared<const RecordList>(list);
  // The searchable texts of each record, made once. The plain search reads them through the
  // accessors below, and the query words are drawn from them.
  std::vector<std::vector<QString>> texts;
  for (const Record& record : list) texts.push_back(RegisterQuery::SearchFields(record));
  std::vector<std::size_t> positions(list.size());
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  std::vector<FuzzyField<std::size_t>> fields;
  for (std::size_t k = 0; k < texts.front().size(); ++k) {
    // The texts are captured by reference and must outlive the accessors; k is copied, because it
    // changes with the loop.
    fields.push_back([&texts, k](const std::size_t& i) { return texts[i][k]; });
  }
  const auto accounts_index = RegisterAccountIndex::Build(list);
  const auto index = RegisterQuery::BuildSearchIndex(list, accounts_index);
  // The whole register in row order, from which the expected rows of each query are picked.
  const std::vector<std::uint32_t> everything = RegisterQuery::Run(records, {}).Filtered;

  // Draws a word that some record really has and usually damages it, so that queries hold near
  // misses as well as hits. Picks 6 and 7 leave the word as it is.
  const auto word = [&]() {
    const std::vector<QString>& fields_of = texts[pick(texts.size())];
    const QStringList words = fields_of[pick(fields_of.size())].split(u' ', Qt::SkipEmptyParts);
    // A field may have no words; "x" is used then, so the position picked below has a character to
    // land on.
    QString text =
        words.isEmpty() ? QStringLiteral("x") : words[static_cast<qsizetype>(pick(words.size()))];
    const auto at = static_cast<qsizetype>(pick(static_cast<std::size_t>(text.size())));
    switch (pick(8)) {
      case 0:
        // A word of one letter becomes empty here, so a query may end up with fewer words than
        // were drawn.
        text.remove(at, 1);
        break;  // misspelt
      case 1:
        text.insert(at, QChar(u'a' + static_cast<char16_t>(pick(26))));
        break;
      case 2:
        // Writes e, f or g over one character, which may happen to be the same letter.
        text[at] = QChar(u'e' + static_cast<char16_t>(pick(3)));
        break;
      case 3:
        text = text.left(1 + static_cast<qsizetype>(pick(3)));
        break;  // short prefix
      case 4:
        text = text.toUpper();
        break;
      case 5:
        // é goes to e and then e to é, so the word ends up with é wherever it had either.
        text.replace(u'é', u'e').replace(u'e', u'é');
        break;  // accents
      default:
        break;
    }
    return text;
  };
  for (int q = 0; q < 400; ++q) {
    QString query;
    switch (pick(10)) {
      case 0:
        // A blank query, whether empty or made of spaces and a tab, is held to the plain search
        // like the others.
        query = pick(2) == 0 ? QString() : QStringLiteral(" \t ");
        break;
      case 1:
        query = QStringLiteral("  ") + word() + QStringLiteral("   ") + word() + u' ';
        break;
      default: {
        const std::size_t count = 1 + pick(3);
        for (std::size_t k = 0; k < count; ++k) query += (k > 0 ? " " : "") + word();
      }
    }
    SCOPED_TRACE(query.toStdString());
    // Searching positions instead of records makes the hits come back as positions, which can be
    // compared with those of the index.
    const std::vector<std::size_t> kept =
        FuzzySearchService::Search(positions, query, fields).ToVector();
    const QSet<std::size_t> kept_set(kept.begin(), kept.end());
    std::vector<std::uint32_t> expected;
    // Walking the rows in register order and keeping the hits gives them newest first, not best
    // match first.
    for (std::uint32_t i : everything) {
      if (kept_set.contains(i)) expected.push_back(i);
    }
    RegisterFilter filter;
    filter.SearchText = query;
    ASSERT_EQ(RegisterQuery::Run(records, filter, index, accounts_index).Filtered, expected);
    // The index itself is held to the order in which the plain search returns its hits, so this
    // checks the ranking, while the line above checks the rows shown.
    ASSERT_EQ(index->Search(query), kept);
  }
}

// A long list is indexed in runs on several threads: the joined index is the one a single pass
// over the same texts gives.
TEST(RegisterSearchTest, AListTakenInRunsIndexesAsOnePass) {
  std::vector<Record> list;
  const QStringList payees = {"Market", "Café", "Rent", "Pharmacy", "Salary"};
  // Payees repeat after 485 records and amounts after 5,000, so the same texts recur all along the
  // list, in whichever run a record lands.
  for (int i = 0; i < 34'000; ++i) {
    Record record;
    record.Payee = payees[i % payees.size()] + u' ' + QString::number(i % 97);
    record.Date = QDate(2020, 1, 1).addDays(i / 20);
    const Decimal amount = Decimal(i % 5000) / Decimal(100);
    // Each third record moves money between two asset accounts and so reads as a transfer, which
    // the query "savings transfer" relies on.
    list.push_back(record.WithPostings(
        {Posting{.Account = AccountPath(i % 3 == 0 ? "Assets:Savings" : "Expenses:Food"),
                 .Amount = Money(amount, "$")},
         Posting{.Account = AccountPath("Assets:Checking"), .Amount = Money(-amount, "$")}}));
  }
  std::vector<FuzzyField<Record>> fields;
  // Each accessor works its text out from the record on demand. SearchFields must give at least
  // six texts, or the index k would run past the end.
  for (std::size_t k = 0; k < 6; ++k) {
    fields.push_back([k](const Record& record) { return RegisterQuery::SearchFields(record)[k]; });
  }
  const auto joined = RegisterQuery::BuildSearchIndex(list);
  const auto single = FuzzySearchIndex::Build(list, fields);
  // Besides whole words, "cafe" without its accent and the misspelt "rentt" have to find something
  // too.
  for (const QString query : {"market 12", "cafe 2021-06", "3.07", "savings transfer", "rentt"}) {
    SCOPED_TRACE(query.toStdString());
    const std::vector<std::size_t> found = single->Search(query);
    // Without this check, two indexes that both found nothing would count as agreeing.
    EXPECT_FALSE(found.empty());
    EXPECT_EQ(joined->Search(query), found);
  }
}

// Transfers between the same two accounts read "From" or "To" by each record's own amounts (an
// elided amount gives no text for its side): the index keeps one text per kind of transfer, and
// must tell these apart.
TEST(RegisterSearchTest, TransferPayeesFollowEachRecordsAmounts) {
  // The first amount is the checking account's, the second the other account's. With both zero or
  // one missing, the direction can't be read from two opposite signs.
  const std::vector<std::pair<std::optional<int>, std::optional<int>>> amounts = {
      {5, -5}, {-5, 5}, {0, 0}, {7, std::nullopt}, {std::nullopt, -7}, {-3, std::nullopt}};
  std::vector<Record> list;
  for (int round = 0; round < 3; ++round) {
    for (const auto& [first, second] : amounts) {
      const auto posting = [](const QString& account, std::optional<int> amount) {
        // A missing amount leaves Amount unset, which the payee rules treat differently from an
        // amount of 0.
        Posting made{.Account = AccountPath(account)};
        if (amount) made.Amount = Money(Decimal(*amount), "$");
        return made;
      };
      // The middle round puts a card on the other side, which words the payee as a payment. Rounds
      // 0 and 2 differ only in their dates, so the last one meets transfers the index has already
      // seen.
      const bool card = round == 1;
      list.push_back(Make(QStringLiteral("Move"),
                          QDate(2024, 1, 1).addDays(static_cast<qint64>(list.size())),
                          {posting("Assets:Checking", first),
                           posting(card ? "Liabilities:Visa" : "Assets:Savings", second)}));
    }
  }
  std::vector<FuzzyField<Record>> fields;
  for (std::size_t k = 0; k < 6; ++k) {
    fields.push_back([k](const Record& record) { return RegisterQuery::SearchFields(record)[k]; });
  }
  const auto keyed = RegisterQuery::BuildSearchIndex(list);
  const auto plain = FuzzySearchIndex::Build(list, fields);
  // The queries use the direction words both alone and with account names, so a text kept for the
  // wrong direction would show up as a gained or lost hit.
  for (const QString query : {"from", "to", "transfer from savings", "to: checking", "payment to",
                              "payment from visa", "from checking"}) {
    SCOPED_TRACE(query.toStdString());
    EXPECT_EQ(keyed->Search(query), plain->Search(query));
  }
}

// The index keeps one text per distinct amount: each must read as the amount shows to two
// places, whatever scale and sign it has, when it rounds and when it is too long to be keyed.
TEST(RegisterSearchTest, AmountsAreFoundAsTheyShowToTwoPlaces) {
  // 12.50 and 12.5 are one value at two scales, 1.005 and -2.345 lie halfway between two cents,
  // and -0.004 and 0.004 round to zero from either side.
  const QStringList amounts = {
      "0",     "5",       "5.5",    "12.50",           "-12.5",
      "1.005", "-2.345",  "-0.004", "0.004",           "7.125",
      "100",   "-100.00", "3.999",  "123456789012.34", "-98765432109876.555",
      "0.01",  "-0.01",   "12.5"};
  std::vector<Record> list;
  // Each amount several times, so that later records take the text kept for the first.
  for (int round = 0; round < 3; ++round) {
    for (const QString& text : amounts) {
      Record record;
      record.Payee = QStringLiteral("Shop");
      record.Date = QDate(2024, 1, 1).addDays(static_cast<qint64>(list.size()));
      const Decimal amount = Decimal::Parse(text);
      list.push_back(record.WithPostings(
          {Posting{.Account = AccountPath("Expenses:Food"), .Amount = Money(amount, "$")},
           Posting{.Account = AccountPath("Assets:Checking"), .Amount = Money(-amount, "$")}}));
    }
  }
  std::vector<FuzzyField<Record>> fields;
  for (std::size_t k = 0; k < 6; ++k) {
    fields.push_back([k](const Record& record) { return RegisterQuery::SearchFields(record)[k]; });
  }
  const auto keyed = RegisterQuery::BuildSearchIndex(list);
  const auto plain = FuzzySearchIndex::Build(list, fields);
  for (const QString& text : amounts) {
    // The reference text, with halves rounded away from zero: 1.005 gives 1.01 and -2.345 gives
    // -2.35.
    const QString shown = Decimal::Parse(text).ToFixed(2, MidpointRounding::AwayFromZero);
    // For 1.005 the queries are 1.01, 1.0 and 1.005: the text as shown, the same without its last
    // character, and the amount as written.
    for (const QString& query : {shown, shown.left(shown.size() - 1), text}) {
      SCOPED_TRACE(query.toStdString());
      const std::vector<std::size_t> found = plain->Search(query);
      // The amount as written may have digits that don't show, such as the last 5 of 1.005, so it
      // may find nothing. In that case the two searches only have to agree.
      if (query != text) {
        EXPECT_FALSE(found.empty());
      }
      EXPECT_EQ(keyed->Search(query), found);
    }
  }
}

}  // namespace
}  // namespace quintavel::testing
