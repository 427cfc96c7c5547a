#include <gtest/gtest.h>

#include <functional>

#include "Domain/Entities/Account.h"

namespace quintavel {
namespace {

TEST(AccountTest, TypeIsTheDeclaredOneElseWhatThePathsRootNames) {
  struct Case {
    QString path;
    std::optional<AccountType> declared;
    AccountType type;
    bool credit_card;
    QString name;
  };
  const Case cases[] = {
      {"Liabilities:CreditCard:Visa", std::nullopt, AccountType::Liability(), true, "Visa"},
      {"Liabilities:CreditCard:Visa", AccountType::CreditCard(), AccountType::CreditCard(), true,
       "Visa"},
      {"Assets:Bank:Checking", std::nullopt, AccountType::Asset(), false, "Checking"},
      {"Assets:Broker", AccountType::Tracking(), AccountType::Tracking(), false, "Broker"},
      {"Savings", std::nullopt, AccountType::Unknown(), false, "Savings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const Account account{.Path = AccountPath(c.path), .DeclaredType = c.declared};
    EXPECT_EQ(account.Type(), c.type);
    EXPECT_EQ(account.IsCreditCard(), c.credit_card);
    EXPECT_EQ(account.Name(), c.name);
    EXPECT_TRUE(account.IsActive);
  }
}

TEST(AccountTest, EqualWhenAllFourMembersAre) {
  const Account base{AccountPath("Assets:Bank"), AccountType::Asset(), "Main account", true};
  // IsActive defaults to true.
  EXPECT_EQ(base, (Account{.Path = AccountPath("Assets:Bank"),
                           .DeclaredType = AccountType::Asset(),
                           .Description = "Main account"}));
  const std::function<void(Account&)> changes[] = {
      [](Account& a) { a.Path = AccountPath("Assets:Bank2"); },
      [](Account& a) { a.DeclaredType = std::nullopt; },
      [](Account& a) { a.Description = std::nullopt; },
      [](Account& a) { a.Description = "main account"; },
      [](Account& a) { a.IsActive = false; },
  };
  for (const auto& change : changes) {
    Account changed = base;
    change(changed);
    EXPECT_NE(changed, base);
  }
}

}  // namespace
}  // namespace quintavel
