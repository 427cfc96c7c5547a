#include <gtest/gtest.h>

#include <functional>

#include "Domain/Entities/Record.h"

namespace quintavel {
namespace record_test {

Money M(const char* amount, const char* commodity) {
  return Money(Decimal::Parse(QString::fromLatin1(amount)), Commodity(commodity));
}

// A posting with an amount ("10 $") or, for an empty text, without one.
Posting P(const char* account, const char* amount = "", const char* commodity = "$") {
  Posting posting{.Account = AccountPath(QString::fromUtf8(account))};
  if (*amount != '\0') posting.Amount = M(amount, commodity);
  return posting;
}

Posting Priced(const char* account, const char* amount, const char* commodity, const char* price,
               const char* price_commodity, bool is_total) {
  Posting posting = P(account, amount, commodity);
  posting.SetPrice(PostingPrice{M(price, price_commodity), is_total});
  return posting;
}

Record WithPostings(std::vector<Posting> postings) {
  return Record{}.WithPostings(std::move(postings));
}

std::optional<AccountPath> Path(const char* text) { return AccountPath(QString::fromUtf8(text)); }

TEST(RecordTest, ANewRecordStartsEmptyAndEqualsAnotherNewRecord) {
  const Record record;
  EXPECT_EQ(record.Id, RecordId::Empty);
  EXPECT_EQ(record.Date, QDate(1, 1, 1));
  EXPECT_EQ(record.Status, ClearedStatus::Uncleared);
  EXPECT_EQ(record.Payee, "");
  EXPECT_FALSE(record.Memo().has_value());
  EXPECT_FALSE(record.Comment().has_value());
  EXPECT_TRUE(record.OtherTags()->empty());
  EXPECT_TRUE(record.Attachments()->empty());
  EXPECT_TRUE(record.Postings->empty());
  EXPECT_FALSE(record.Source.has_value());
  EXPECT_EQ(record, Record());
  EXPECT_EQ(qHash(record), qHash(Record()));
}

TEST(RecordTest, ListsCompareByIdentityNotByContent) {
  const std::vector<Posting> postings{P("Expenses:Food", "10"), P("Assets:Cash", "-10")};
  const Record first = WithPostings(postings);
  const Record second = WithPostings(postings);
  EXPECT_EQ(*first.Postings, *second.Postings);
  EXPECT_NE(first, second);
  EXPECT_NE(first.WithOtherTags({Tag{"a", "1"}}), first.WithOtherTags({Tag{"a", "1"}}));
  EXPECT_NE(first.WithAttachments({Attachment{"r.png"}}),
            first.WithAttachments({Attachment{"r.png"}}));

  // A copy with its date changed and changed back shares every list, so it is equal again.
  const Record moved = first.WithDate(QDate(2024, 5, 1));
  EXPECT_NE(moved, first);
  EXPECT_EQ(moved.WithDate(first.Date), first);
  EXPECT_EQ(qHash(moved.WithDate(first.Date)), qHash(first));
}

TEST(RecordTest, EachWithHelperReplacesOneMemberAndSharesTheOtherLists) {
  const Record base =
      Record{}
          .WithId(RecordId::FromContent("key"))
          .WithDate(QDate(2024, 1, 15))
          .WithPayee("Grocer")
          .WithOtherTags({Tag{"trip", "rome"}})
          .WithAttachments({Attachment{"receipt.png"}})
          .WithPostings({P("Expenses:Food", "10"), P("Assets:Cash", "-10")})
          .WithSource(SourceLocation{
              .File = "2024.journal", .StartOffset = 10, .StartLine = 2, .Length = 80});
  struct Case {
    const char* name;
    std::function<Record(const Record&)> change;
  };
  const Case cases[] = {
      {"Id", [](const Record& r) { return r.WithId(RecordId::NewV7()); }},
      {"Date", [](const Record& r) { return r.WithDate(QDate(2024, 1, 16)); }},
      {"Status", [](const Record& r) { return r.WithStatus(ClearedStatus::Pending); }},
      {"Payee", [](const Record& r) { return r.WithPayee("grocer"); }},
      {"Memo", [](const Record& r) { return r.WithMemo(QString()); }},
      {"Comment", [](const Record& r) { return r.WithComment("checked"); }},
      {"Source", [](const Record& r) { return r.WithSource(std::nullopt); }},
      {"OtherTags", [](const Record& r) { return r.WithOtherTags(Record::EmptyList<Tag>()); }},
      {"Attachments", [](const Record& r) { return r.WithAttachments(nullptr); }},
      {"Postings", [](const Record& r) { return r.WithPostings(r.Postings.ToVector()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Record changed = c.change(base);
    EXPECT_NE(changed, base);
    const QString name = QString::fromLatin1(c.name);
    if (name != "OtherTags") {
      EXPECT_EQ(changed.OtherTags(), base.OtherTags());
    }
    if (name != "Attachments") {
      EXPECT_EQ(changed.Attachments(), base.Attachments());
    }
    if (name != "Postings") {
      EXPECT_EQ(changed.Postings, base.Postings);
    }
  }
  // A null list becomes the shared empty one, never a null pointer.
  EXPECT_EQ(base.WithAttachments(nullptr).Attachments(), Record::EmptyList<Attachment>());
}

// A record with every rarely present member set.
Record Detailed() {
  static const Record::List<Tag> tags =
      std::make_shared<const std::vector<Tag>>(std::vector<Tag>{Tag{"trip", "rome"}});
  static const Record::List<Attachment> attachments =
      std::make_shared<const std::vector<Attachment>>(
          std::vector<Attachment>{Attachment{"receipt.png"}});
  Record record{.Date = QDate(2024, 1, 15), .Payee = "Grocer"};
  record.SetMemo("weekly");
  record.SetComment("checked");
  record.SetOtherTags(tags);
  record.SetAttachments(attachments);
  record.SetCommentLines({"    ; about the whole record"});
  return record;
}

TEST(RecordTest, ASetterChangesOnlyTheCopyItIsCalledOnAndKeepsTheOtherRareMembers) {
  const Record original = Detailed();
  const Record copy = original;
  EXPECT_EQ(&copy.Memo(), &original.Memo());

  const std::function<void(Record&)> changes[] = {
      [](Record& r) { r.SetMemo("monthly"); },
      [](Record& r) { r.SetMemo(std::nullopt); },
      [](Record& r) { r.SetComment(""); },
      [](Record& r) { r.SetOtherTags(Record::EmptyList<Tag>()); },
      [](Record& r) { r.SetAttachments(nullptr); },
      [](Record& r) { r.SetCommentLines({}); },
      [](Record& r) { r.AppendCommentLine("    ; more"); },
  };
  for (const auto& change : changes) {
    Record changed = copy;
    change(changed);
    EXPECT_NE(changed, original);
    EXPECT_EQ(copy, original);
    EXPECT_EQ(original.Memo(), "weekly");
    EXPECT_EQ(original.Comment(), "checked");
    EXPECT_EQ(original.OtherTags(), Detailed().OtherTags());
    EXPECT_EQ(original.Attachments(), Detailed().Attachments());
    EXPECT_EQ(original.CommentLines(), QStringList{"    ; about the whole record"});
  }

  Record retold = copy;
  retold.SetComment("paid");
  EXPECT_EQ(retold.Comment(), "paid");
  EXPECT_EQ(retold.Memo(), "weekly");
  EXPECT_EQ(retold.OtherTags(), original.OtherTags());
  EXPECT_EQ(retold.Attachments(), original.Attachments());
  EXPECT_EQ(retold.CommentLines(), original.CommentLines());
}

TEST(RecordTest, RareMembersCompareAndHashAsBeforeTextsByValueListsByIdentity) {
  // Built separately, so the two hold different blocks.
  const Record first = Detailed();
  const Record second = Detailed();
  EXPECT_EQ(first, second);
  EXPECT_EQ(qHash(first), qHash(second));

  Record same_text = Detailed();
  same_text.SetMemo(QString("week") + "ly");
  same_text.SetCommentLines(QStringList{"    ; about the whole record"});
  EXPECT_EQ(same_text, first);
  EXPECT_EQ(qHash(same_text), qHash(first));

  // Equal lists that are not the same object differ, as does an empty list that is not the
  // shared one.
  Record other_tags = Detailed();
  other_tags.SetOtherTags(std::make_shared<const std::vector<Tag>>(*first.OtherTags()));
  EXPECT_NE(other_tags, first);
  Record other_attachments = Detailed();
  other_attachments.SetAttachments(
      std::make_shared<const std::vector<Attachment>>(*first.Attachments()));
  EXPECT_NE(other_attachments, first);
  Record fresh_empty;
  fresh_empty.SetOtherTags(std::make_shared<const std::vector<Tag>>());
  EXPECT_NE(fresh_empty, Record());
  EXPECT_TRUE(fresh_empty.OtherTags()->empty());

  // An empty memo is not an absent one: records read without a memo keep it apart.
  Record empty_memo;
  empty_memo.SetMemo(QString(""));
  EXPECT_TRUE(empty_memo.Memo().has_value());
  EXPECT_NE(empty_memo, Record());
}

TEST(RecordTest, ARecordWithEveryRareMemberClearedEqualsOneThatNeverHadThem) {
  const Record fresh{.Date = QDate(2024, 1, 15), .Payee = "Grocer"};
  Record cleared = Detailed();
  cleared.SetMemo(std::nullopt);
  cleared.SetComment(std::nullopt);
  cleared.SetOtherTags(nullptr);
  cleared.SetAttachments(Record::EmptyList<Attachment>());
  EXPECT_NE(cleared, fresh);
  cleared.SetCommentLines({});
  EXPECT_EQ(cleared, fresh);
  EXPECT_EQ(fresh, cleared);
  EXPECT_EQ(qHash(cleared), qHash(fresh));
  EXPECT_EQ(cleared.OtherTags(), Record::EmptyList<Tag>());

  // Setting nothing, or setting a member and taking it off again, changes nothing.
  Record untouched = fresh;
  untouched.SetMemo(std::nullopt);
  untouched.SetOtherTags(Record::EmptyList<Tag>());
  untouched.SetCommentLines({});
  EXPECT_EQ(untouched, fresh);
  untouched.AppendCommentLine("    ; x");
  untouched.SetCommentLines({});
  untouched.SetComment("x");
  untouched.SetComment(std::nullopt);
  EXPECT_EQ(untouched, fresh);
}

TEST(RecordTest, OneMissingRealAmountIsInferredFromTheOthers) {
  const Record record =
      WithPostings({P("Expenses:Food", "10"), P("Assets:Cash", "-4"), P("Assets:Bank")})
          .WithOtherTags({Tag{"trip", "rome"}});
  const Record inferred = record.WithInferredAmounts();
  ASSERT_EQ(inferred.Postings->size(), 3u);
  EXPECT_EQ((*inferred.Postings)[2].Amount, M("-6", "$"));
  EXPECT_TRUE((*inferred.Postings)[2].IsInferred());
  EXPECT_EQ((*inferred.Postings)[0], (*record.Postings)[0]);
  EXPECT_EQ((*inferred.Postings)[1], (*record.Postings)[1]);
  EXPECT_FALSE((*record.Postings)[2].Amount.has_value());
  EXPECT_EQ(inferred.OtherTags(), record.OtherTags());

  // Virtual postings neither count as missing nor receive an amount.
  const Record with_budget =
      WithPostings({P("[Budget:Food]"), P("Expenses:Food", "7.25", "EUR"), P("Assets:Cash")});
  const Record budget_inferred = with_budget.WithInferredAmounts();
  const auto& postings = *budget_inferred.Postings;
  EXPECT_FALSE(postings[0].Amount.has_value());
  EXPECT_EQ(postings[2].Amount, M("-7.25", "EUR"));

  // Balanced amounts still give the missing posting an explicit zero.
  const Record balanced =
      WithPostings({P("Expenses:Food", "5"), P("Income:Refund", "-5"), P("Assets:Cash")});
  EXPECT_EQ((*balanced.WithInferredAmounts().Postings)[2].Amount, M("0", "$"));
}

TEST(RecordTest, PricesAndCostsWeighAtTheirValueWhenAnAmountIsInferred) {
  // 10 AAPL bought at $150 leaves -$1,500 on the cash side, as hledger and ledger balance it.
  struct Case {
    const char* name;
    std::optional<PostingPrice> price;
    std::optional<CostBasis> cost;
    const char* quantity;
    const char* expected;
  };
  const Case cases[] = {
      {"unit price", PostingPrice{M("150", "$"), false}, std::nullopt, "10", "-1500"},
      {"total price", PostingPrice{M("1500", "$"), true}, std::nullopt, "10", "-1500"},
      {"total price on a sale", PostingPrice{M("1500", "$"), true}, std::nullopt, "-10", "1500"},
      {"unit cost", std::nullopt, CostBasis{M("150", "$"), false, std::nullopt}, "10", "-1500"},
      {"total cost", std::nullopt, CostBasis{M("1500", "$"), true, std::nullopt}, "10", "-1500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Posting shares = P("Assets:Broker", c.quantity, "AAPL");
    shares.SetPrice(c.price);
    shares.SetCost(c.cost);
    const Record inferred = WithPostings({shares, P("Assets:Cash")}).WithInferredAmounts();
    ASSERT_EQ(inferred.Postings->size(), 2u);
    EXPECT_EQ((*inferred.Postings)[1].Amount, M(c.expected, "$"));
  }
}

TEST(RecordTest, NothingIsInferredUnlessExactlyOneAmountIsMissingInOneCommodity) {
  const std::vector<std::vector<Posting>> cases = {
      {P("Expenses:Food", "10"), P("Assets:Cash"), P("Assets:Bank")},
      {P("Expenses:Food", "10"), P("Expenses:Travel", "5", "EUR"), P("Assets:Bank")},
      {P("Expenses:Food", "10"), P("Assets:Cash", "-10")},
      {P("Assets:Cash")},
      {P("[Budget:Food]", "5"), P("Assets:Cash")},
      {},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Record record = WithPostings(cases[i]);
    EXPECT_EQ(record.WithInferredAmounts(), record);
  }
}

TEST(RecordTest, TransferNeedsExactlyTwoRealAssetOrLiabilityPostings) {
  struct Case {
    std::vector<Posting> postings;
    bool transfer;
  };
  const Case cases[] = {
      {{P("Assets:Bank", "-50"), P("Liabilities:CreditCard:Visa", "50")}, true},
      {{P("Assets:Bank", "-50"), P("Assets:Savings", "50")}, true},
      {{P("Assets:Bank", "-50"), P("Tracking:Loan", "50")}, false},
      {{P("Assets:Bank", "-50"), P("Expenses:Food", "50")}, false},
      {{P("Assets:Bank", "-50"), P("[Assets:Savings]", "50")}, false},
      {{P("Assets:Bank", "-50"), P("Assets:Savings", "50"), P("[Budget:Savings]", "50")}, false},
      {{P("Assets:Bank", "-50")}, false},
  };
  for (const Case& c : cases) {
    const Record record = WithPostings(c.postings);
    SCOPED_TRACE(record.ToString().toStdString());
    EXPECT_EQ(record.IsTransfer(), c.transfer);
  }
}

TEST(RecordTest, AccountViewsLookAtRealPostingsInOrder) {
  struct Case {
    std::vector<Posting> postings;
    std::optional<AccountPath> primary;
    std::optional<AccountPath> category;
  };
  const Case cases[] = {
      {{P("Expenses:Food", "10"), P("Assets:Cash", "-10")},
       Path("Assets:Cash"),
       Path("Expenses:Food")},
      {{P("Expenses:Food", "10"), P("Income:Refund", "-10")},
       Path("Expenses:Food"),
       Path("Expenses:Food")},
      {{P("Income:Salary", "-10"), P("Expenses:Tax", "2"), P("Assets:Bank", "8")},
       Path("Assets:Bank"),
       Path("Income:Salary")},
      {{P("[Assets:Bank]", "5"), P("Liabilities:CreditCard:Visa", "-5")},
       Path("Liabilities:CreditCard:Visa"),
       std::nullopt},
      {{P("[Budget:Food]", "5"), P("[Expenses:Food]", "-5")}, std::nullopt, std::nullopt},
      {{}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const Record record = WithPostings(c.postings);
    SCOPED_TRACE(record.ToString().toStdString());
    EXPECT_EQ(record.PrimaryAccount(), c.primary);
    EXPECT_EQ(record.CategoryAccount(), c.category);
  }

  const Record record = WithPostings({P("[Assets:Cash]", "1"), P("Tracking:Loan", "1"),
                                      P("Assets:Cash", "-1"), P("Assets:Bank", "-1")});
  EXPECT_EQ(record.FirstRealAccountOfType({AccountType::Asset()}), Path("Assets:Cash"));
  EXPECT_EQ(record.FirstRealAccountOfType({AccountType::Asset(), AccountType::Tracking()}),
            Path("Tracking:Loan"));
  EXPECT_EQ(record.FirstRealAccountOfType({AccountType::Expense()}), std::nullopt);
  EXPECT_EQ(
      record.RealPostings(),
      (std::vector<Posting>{(*record.Postings)[1], (*record.Postings)[2], (*record.Postings)[3]}));
}

TEST(RecordTest, FindAccountByDisplayNameIgnoresCaseAndVirtualPostings) {
  const Record record =
      WithPostings({P("[Budget:Food]", "10"), P("Expenses:Food", "10"),
                    P("Liabilities:CreditCard:Visa", "-10"), P("Assets:Bank:Checking", "0")});
  EXPECT_EQ(record.FindAccountByDisplayName("food"), Path("Expenses:Food"));
  EXPECT_EQ(record.FindAccountByDisplayName("VISA"), Path("Liabilities:CreditCard:Visa"));
  EXPECT_EQ(record.FindAccountByDisplayName("bank:checking"), Path("Assets:Bank:Checking"));
  EXPECT_EQ(record.FindAccountByDisplayName("Checking"), std::nullopt);
  EXPECT_EQ(record.FindAccountByDisplayName("Budget:Food"), std::nullopt);
}

TEST(RecordTest, VirtualMeansNoRealPosting) {
  EXPECT_TRUE(Record().IsVirtual());
  EXPECT_TRUE(WithPostings({P("[Budget:Food]", "5"), P("[Budget:Rent]", "-5")}).IsVirtual());
  EXPECT_FALSE(WithPostings({P("[Budget:Food]", "5"), P("Assets:Cash")}).IsVirtual());
}

TEST(RecordTest, TotalsCountRealPostingsWithAnAmount) {
  struct Case {
    std::vector<Posting> postings;
    Money total;
  };
  const Case cases[] = {
      {{P("Expenses:Food", "10"), P("Expenses:Travel", "5", "EUR"), P("Assets:Cash", "-10")},
       M("0", "$")},
      {{P("Expenses:Travel", "5", "EUR"), P("Expenses:Food", "10")}, M("5", "EUR")},
      {{P("Expenses:Food", "10"), P("Expenses:Travel", "5", "EUR"), P("Assets:Cash", "-2", "EUR")},
       M("3", "EUR")},
      {{P("[Budget:Food]", "7"), P("Expenses:Food", "2"), P("Assets:Cash")}, M("2", "$")},
      {{P("Assets:Cash")}, Money::Zero()},
      {{}, Money::Zero()},
  };
  for (const Case& c : cases) {
    const Record record = WithPostings(c.postings);
    SCOPED_TRACE(record.ToString().toStdString());
    EXPECT_EQ(record.TotalAmount(), c.total);
    EXPECT_EQ(record.TotalAmount().Commodity, c.total.Commodity);
  }

  const Record mixed =
      WithPostings({P("Expenses:Food", "10"), P("[Budget:Food]", "99"),
                    P("Expenses:Travel", "5", "EUR"), P("Assets:Cash", "-4"), P("Assets:Bank")});
  const MixedAmount expected =
      MixedAmount().Add(Commodity("$"), Decimal(6)).Add(Commodity("EUR"), Decimal(5));
  EXPECT_EQ(mixed.TotalMixed(), expected);
  EXPECT_EQ(Record().TotalMixed(), MixedAmount());
}

TEST(RecordTest, InlinePriceComesFromTheFirstPostingThatRelatesTheTwoCommodities) {
  const Decimal one_150th = Decimal(1) / Decimal(150);
  struct Case {
    const char* name;
    std::vector<Posting> postings;
    QString from;
    QString to;
    std::optional<Decimal> rate;
  };
  const Case cases[] = {
      {"unit price",
       {Priced("Assets:Broker", "10", "AAPL", "150", "$", false)},
       "AAPL",
       "USD",
       Decimal(150)},
      {"unit price reversed",
       {Priced("Assets:Broker", "10", "AAPL", "150", "$", false)},
       "USD",
       "AAPL",
       one_150th},
      {"total price",
       {Priced("Assets:Broker", "10", "AAPL", "1500", "$", true)},
       "AAPL",
       "$",
       Decimal(150)},
      {"total price reversed",
       {Priced("Assets:Broker", "10", "AAPL", "1500", "$", true)},
       "usd",
       "AAPL",
       one_150th},
      {"negative quantity",
       {Priced("Assets:Broker", "-10", "AAPL", "-150", "$", false)},
       "AAPL",
       "USD",
       Decimal(150)},
      {"same currency", {}, "$", "usd", Decimal(1)},
      {"no price", {P("Assets:Broker", "10", "AAPL")}, "AAPL", "USD", std::nullopt},
      {"other commodities",
       {Priced("Assets:Broker", "10", "MSFT", "300", "$", false)},
       "AAPL",
       "USD",
       std::nullopt},
      {"zero amount skipped",
       {Priced("Assets:Broker", "0", "AAPL", "150", "$", false),
        Priced("Assets:Broker", "2", "AAPL", "160", "$", false)},
       "AAPL",
       "USD",
       Decimal(160)},
      {"zero price skipped",
       {Priced("Assets:Broker", "1", "AAPL", "0", "$", false),
        Priced("Assets:Broker", "2", "AAPL", "320", "$", true)},
       "AAPL",
       "USD",
       Decimal(160)},
      {"first match wins, virtual included",
       {Priced("[Assets:Broker]", "4", "EUR", "1.1", "$", false),
        Priced("Assets:Broker", "4", "EUR", "1.2", "$", false)},
       "EUR",
       "USD",
       Decimal::Parse(u"1.1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithPostings(c.postings).GetInlinePrice(c.from, c.to), c.rate);
  }
}

}  // namespace record_test
}  // namespace quintavel
