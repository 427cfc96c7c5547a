#include <gtest/gtest.h>

#include <QSet>

#include "Domain/ValueObjects/AccountType.h"

namespace quintavel {
namespace {

TEST(AccountTypeTest, EachKindHasItsNumberRootNameAndTransferability) {
  struct Case {
    AccountType type;
    AccountType::Kind kind;
    int number;
    QString root;
    bool transferable;
    QString name;
  };
  const Case cases[] = {
      {AccountType::Unknown(), AccountType::Kind::Unknown, 0, "", false, "Unknown"},
      {AccountType::Asset(), AccountType::Kind::Asset, 1, "Assets", true, "Asset"},
      {AccountType::Liability(), AccountType::Kind::Liability, 2, "Liabilities", true, "Liability"},
      {AccountType::Equity(), AccountType::Kind::Equity, 3, "Equity", false, "Equity"},
      {AccountType::Income(), AccountType::Kind::Income, 4, "Income", false, "Income"},
      {AccountType::Expense(), AccountType::Kind::Expense, 5, "Expenses", false, "Expense"},
      {AccountType::Budget(), AccountType::Kind::Budget, 6, "Budget", false, "Budget"},
      {AccountType::Tracking(), AccountType::Kind::Tracking, 7, "Tracking", true, "Tracking"},
      {AccountType::CreditCard(), AccountType::Kind::CreditCard, 8, "Liabilities:CreditCard", true,
       "CreditCard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(c.type.GetKind(), c.kind);
    EXPECT_EQ(static_cast<int>(c.kind), c.number);
    EXPECT_EQ(c.type.RootSegment(), c.root);
    EXPECT_EQ(c.type.IsTransferable(), c.transferable);
    EXPECT_EQ(c.type.ToString(), c.name);
    EXPECT_EQ(ToText(c.kind), c.name);
    EXPECT_EQ(AccountType(c.kind), c.type);
  }
}

TEST(AccountTypeTest, EqualityAndHashFollowTheKind) {
  EXPECT_EQ(AccountType(), AccountType::Unknown());
  EXPECT_NE(AccountType::Liability(), AccountType::CreditCard());
  EXPECT_EQ(qHash(AccountType::Asset()), qHash(AccountType(AccountType::Kind::Asset)));
  const QSet<AccountType> types{AccountType::Asset(), AccountType::Asset(),
                                AccountType::Liability()};
  EXPECT_EQ(types.size(), 2);
}

TEST(AccountTypeTest, SelectableKindsAreOfferedInScreenOrder) {
  const QList<AccountType> expected{AccountType::Asset(), AccountType::Liability(),
                                    AccountType::CreditCard(), AccountType::Tracking()};
  EXPECT_EQ(AccountType::Selectable(), expected);
}

}  // namespace
}  // namespace quintavel
