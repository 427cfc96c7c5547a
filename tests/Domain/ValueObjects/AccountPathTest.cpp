#include <gtest/gtest.h>

#include <QSet>
#include <unordered_set>

#include "Domain/ValueObjects/AccountPath.h"

namespace quintavel {
namespace {

AccountPath Path(const char16_t* text, bool is_virtual = false) {
  return AccountPath(QString::fromUtf16(text), is_virtual);
}

TEST(AccountPathTest, ParsesTextIntoUntrimmedSegmentsAndPrintsTheJournalForm) {
  struct Case {
    QString text;
    bool flag;
    QStringList segments;
    bool is_virtual;
    QString printed;
  };
  const Case cases[] = {
      {"  [Budget:Food]  ", false, {"Budget", "Food"}, true, "[Budget:Food]"},
      {"Budget:Food", true, {"Budget", "Food"}, true, "[Budget:Food]"},
      {"Assets:Bank", false, {"Assets", "Bank"}, false, "Assets:Bank"},
      {"Assets: Bank", false, {"Assets", " Bank"}, false, "Assets: Bank"},
      {"Assets::Bank", false, {"Assets", "", "Bank"}, false, "Assets::Bank"},
      {"\tAssets:Bank \n", false, {"Assets", "Bank"}, false, "Assets:Bank"},
      // The inside of the brackets is not trimmed again.
      {"[ Budget : Food ]", false, {" Budget ", " Food "}, true, "[ Budget : Food ]"},
      {"[]", false, {""}, true, "[]"},
      {"[Budget:Food", false, {"[Budget", "Food"}, false, "[Budget:Food"},
      {"", false, {""}, false, ""},
      {"   ", true, {""}, true, "[]"},
      {"Assets:", false, {"Assets", ""}, false, "Assets:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const AccountPath path(c.text, c.flag);
    EXPECT_EQ(path.Segments(), c.segments);
    EXPECT_EQ(path.IsVirtual(), c.is_virtual);
    EXPECT_EQ(path.ToString(), c.printed);
  }
}

TEST(AccountPathTest, EqualWhenVirtualFlagAndEverySegmentMatchOrdinally) {
  struct Case {
    AccountPath left;
    AccountPath right;
    bool equal;
  };
  const Case cases[] = {
      {Path(u"  [Budget:Food]  "), Path(u"Budget:Food", true), true},
      {Path(u"Assets:Bank"), AccountPath({"Assets", "Bank"}, false), true},
      {Path(u"Assets: Bank"), Path(u"Assets:Bank"), false},
      {Path(u"assets:bank"), Path(u"Assets:Bank"), false},
      {Path(u"Assets:Bank"), Path(u"Assets:Bank", true), false},
      {Path(u"Assets:Bank"), Path(u"Assets:Bank:Checking"), false},
      {Path(u"Assets::Bank"), Path(u"Assets:Bank"), false},
      {AccountPath(), AccountPath(), true},
      // A default path has no segments at all, unlike any constructed path.
      {AccountPath(), Path(u""), false},
      {AccountPath(), AccountPath(QStringList(), false), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left.ToString().toStdString() + " vs " + c.right.ToString().toStdString());
    EXPECT_EQ(c.left == c.right, c.equal);
    EXPECT_EQ(c.right == c.left, c.equal);
    if (c.equal) {
      EXPECT_EQ(qHash(c.left), qHash(c.right));
      EXPECT_EQ(qHash(c.left, 0x5eed), qHash(c.right, 0x5eed));
      EXPECT_EQ(std::hash<AccountPath>()(c.left), std::hash<AccountPath>()(c.right));
    }
  }
}

TEST(AccountPathTest, CopiesShareOneSegmentListThatOutlivesTheOriginal) {
  const QStringList* shared = nullptr;
  AccountPath copy;
  {
    const AccountPath original(QStringLiteral("[Budget:Food]"));
    copy = original;
    shared = &original.Segments();
    EXPECT_EQ(&copy.Segments(), shared);
    // Built apart from the same text: equal, yet a list of its own.
    const AccountPath apart(QStringLiteral("Budget:Food"), true);
    EXPECT_EQ(apart, original);
    EXPECT_NE(&apart.Segments(), shared);
  }
  EXPECT_EQ(&copy.Segments(), shared);
  EXPECT_EQ(copy.Segments(), QStringList({"Budget", "Food"}));
  EXPECT_TRUE(copy.IsVirtual());
  EXPECT_EQ(copy.InferType(), AccountType::Budget());

  // Every default path has the same (empty) list, unlike a path built from no segments.
  const AccountPath none;
  EXPECT_EQ(&none.Segments(), &AccountPath().Segments());
  EXPECT_NE(&none.Segments(), &AccountPath(QStringList(), false).Segments());
  EXPECT_FALSE(none.IsVirtual());
  EXPECT_FALSE(none.IsCreditCard());
  EXPECT_EQ(none.AccountType(), AccountType::Unknown());
  EXPECT_EQ(none.ToString(), QString());
}

TEST(AccountPathTest, HashSetsTellVirtualAndLetterCaseApart) {
  const QSet<AccountPath> paths{Path(u"Budget:Food"), Path(u"[Budget:Food]"), Path(u"budget:food"),
                                Path(u" Budget:Food ")};
  EXPECT_EQ(paths.size(), 3);
  const std::unordered_set<AccountPath> standard{Path(u"Assets:Bank"), Path(u"Assets:Bank")};
  EXPECT_EQ(standard.size(), 1u);
}

TEST(AccountPathTest, NamesCreditCardsAndTypesComeFromTheLeadingSegments) {
  struct Case {
    AccountPath path;
    QString name;
    QString display_name;
    bool is_credit_card;
    AccountType inferred;
    AccountType type;
  };
  const Case cases[] = {
      {Path(u"Liabilities:CreditCard:Visa"), "Visa", "Visa", true, AccountType::Liability(),
       AccountType::CreditCard()},
      {Path(u"liabilities:creditcard:Visa"), "Visa", "Visa", true, AccountType::Liability(),
       AccountType::CreditCard()},
      {Path(u"Liabilities:CreditCard"), "CreditCard", "CreditCard", true, AccountType::Liability(),
       AccountType::CreditCard()},
      {Path(u"Liabilities:CreditCard:Visa:Gold"), "Gold", "Visa:Gold", true,
       AccountType::Liability(), AccountType::CreditCard()},
      {Path(u"[Liabilities:CreditCard:Visa]"), "Visa", "Visa", true, AccountType::Liability(),
       AccountType::CreditCard()},
      // Only "Liabilities" starts a credit card, although "Liability" infers the same type.
      {Path(u"Liability:CreditCard:Visa"), "Visa", "CreditCard:Visa", false,
       AccountType::Liability(), AccountType::Liability()},
      // Letter case is folded for A-Z only: the long s does not stand for "s".
      {Path(u"Liabilitie\u017F:CreditCard:Visa"), "Visa", "CreditCard:Visa", false,
       AccountType::Unknown(), AccountType::Unknown()},
      {Path(u"Assets:Bank:Checking"), "Checking", "Bank:Checking", false, AccountType::Asset(),
       AccountType::Asset()},
      {Path(u"Assets"), "Assets", "Assets", false, AccountType::Asset(), AccountType::Asset()},
      {Path(u"assets:bank"), "bank", "bank", false, AccountType::Asset(), AccountType::Asset()},
      {Path(u"Asset:Cash"), "Cash", "Cash", false, AccountType::Asset(), AccountType::Asset()},
      {Path(u"LIABILITY:Loan"), "Loan", "Loan", false, AccountType::Liability(),
       AccountType::Liability()},
      {Path(u"Equity:Opening Balances"), "Opening Balances", "Opening Balances", false,
       AccountType::Equity(), AccountType::Equity()},
      {Path(u"Revenue:Salary"), "Salary", "Salary", false, AccountType::Income(),
       AccountType::Income()},
      {Path(u"Revenues"), "Revenues", "Revenues", false, AccountType::Income(),
       AccountType::Income()},
      {Path(u"Income:Ready to Assign"), "Ready to Assign", "Ready to Assign", false,
       AccountType::Income(), AccountType::Income()},
      {Path(u"Expense:Food"), "Food", "Food", false, AccountType::Expense(),
       AccountType::Expense()},
      {Path(u"Expenses:Food:Snacks"), "Snacks", "Food:Snacks", false, AccountType::Expense(),
       AccountType::Expense()},
      {Path(u"[Budget:Food]"), "Food", "Food", false, AccountType::Budget(), AccountType::Budget()},
      {Path(u"Tracking:Loan"), "Loan", "Loan", false, AccountType::Tracking(),
       AccountType::Tracking()},
      {Path(u"Misc:Thing"), "Thing", "Thing", false, AccountType::Unknown(),
       AccountType::Unknown()},
      {Path(u" Assets:Bank"), "Bank", "Bank", false, AccountType::Asset(), AccountType::Asset()},
      {Path(u"Assets :Bank"), "Bank", "Bank", false, AccountType::Unknown(),
       AccountType::Unknown()},
      {AccountPath(), "", "", false, AccountType::Unknown(), AccountType::Unknown()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.ToString().toStdString());
    EXPECT_EQ(c.path.Name(), c.name);
    EXPECT_EQ(c.path.DisplayName(), c.display_name);
    EXPECT_EQ(c.path.IsCreditCard(), c.is_credit_card);
    EXPECT_EQ(c.path.InferType(), c.inferred);
    EXPECT_EQ(c.path.AccountType(), c.type);
  }
}

TEST(AccountPathTest, WithTypeReplacesTheCurrentRootAndKeepsTheRest) {
  struct Case {
    AccountPath path;
    AccountType type;
    AccountPath expected;
  };
  const Case cases[] = {
      {Path(u"Assets:Bank"), AccountType::CreditCard(), Path(u"Liabilities:CreditCard:Bank")},
      {Path(u"Liabilities:CreditCard:Visa"), AccountType::Asset(), Path(u"Assets:Visa")},
      {Path(u"liabilities:creditcard:Visa"), AccountType::Tracking(), Path(u"Tracking:Visa")},
      {Path(u"Liabilities:CreditCard"), AccountType::Asset(), Path(u"Assets")},
      {Path(u"Savings:Bank"), AccountType::Asset(), Path(u"Assets:Bank")},
      {Path(u"Assets"), AccountType::Liability(), Path(u"Liabilities")},
      {Path(u"[Budget:Food]"), AccountType::Expense(), Path(u"[Expenses:Food]")},
      {Path(u"Assets:Bank:Checking"), AccountType::Asset(), Path(u"Assets:Bank:Checking")},
      {Path(u"assets:Bank"), AccountType::Asset(), Path(u"Assets:Bank")},
      // Unknown's root is empty, so it leaves an empty first segment.
      {Path(u"Assets:Bank"), AccountType::Unknown(), AccountPath({"", "Bank"}, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.ToString().toStdString() + " to " + c.type.ToString().toStdString());
    EXPECT_EQ(c.path.WithType(c.type), c.expected);
  }
  EXPECT_EQ(AccountPath().WithType(AccountType::Asset()), AccountPath());
  EXPECT_EQ(AccountPath(QStringList(), true).WithType(AccountType::Asset()),
            AccountPath(QStringList(), true));
}

TEST(AccountPathTest, WithDisplayNameKeepsWhatDisplayNameDrops) {
  struct Case {
    AccountPath path;
    QString name;
    AccountPath expected;
  };
  const Case cases[] = {
      {Path(u"Assets:Bank"), "Cash:Wallet", Path(u"Assets:Cash:Wallet")},
      {Path(u"Assets"), "Cash:Wallet", Path(u"Cash:Wallet")},
      {Path(u"[Budget:Food]"), "Cash:Wallet", Path(u"[Budget:Cash:Wallet]")},
      {Path(u"Liabilities:CreditCard:Visa"), "Amex", Path(u"Liabilities:CreditCard:Amex")},
      // With only two segments a credit card's display name is "CreditCard" itself.
      {Path(u"Liabilities:CreditCard"), "Amex", Path(u"Liabilities:Amex")},
      {Path(u"Assets:Bank:Checking"), "Savings", Path(u"Assets:Savings")},
      {Path(u"Assets:Bank"), " Spare Cash ", AccountPath({"Assets", " Spare Cash "}, false)},
      {Path(u"Assets:Bank"), "", AccountPath({"Assets", ""}, false)},
      // Without segments the name is read as a whole path, trimming and brackets included.
      {AccountPath(), " Assets:Bank ", Path(u"Assets:Bank")},
      {AccountPath(), "[Budget:Food]", Path(u"[Budget:Food]")},
      {AccountPath(QStringList(), true), "Budget:Food", Path(u"[Budget:Food]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.ToString().toStdString() + " <- " + c.name.toStdString());
    EXPECT_EQ(c.path.WithDisplayName(c.name), c.expected);
  }
}

TEST(AccountPathTest, GivingBackTheDisplayNameRestoresThePath) {
  for (const char16_t* text :
       {u"Assets:Bank:Checking", u"Liabilities:CreditCard:Visa:Gold", u"[Budget:Food]", u"Assets",
        u"Liabilities:CreditCard", u"Assets::Bank", u"Misc:Thing"}) {
    const AccountPath path = Path(text);
    SCOPED_TRACE(path.ToString().toStdString());
    EXPECT_EQ(path.WithDisplayName(path.DisplayName()), path);
  }
}

}  // namespace
}  // namespace quintavel
