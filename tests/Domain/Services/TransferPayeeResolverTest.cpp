#include <gtest/gtest.h>

#include "Domain/Services/TransferPayeeResolver.h"

namespace quintavel {
namespace {

struct ResolveCase {
  AccountType this_type;
  AccountType other_type;
  const char* other_name;
  int amount;
  const char* expected;
};

TEST(TransferPayeeResolverTest, ResolveNamesKindDirectionAndTheOtherAccount) {
  const ResolveCase cases[] = {
      {AccountType::Asset(), AccountType::Liability(), "Visa", -120, "Payment To: Visa"},
      {AccountType::Liability(), AccountType::Asset(), "Checking", 120, "Payment From: Checking"},
      {AccountType::Asset(), AccountType::Asset(), "Savings", 0, "Transfer To: Savings"},
      // A credit card kind is not a liability here: callers pass inferred types.
      {AccountType::Asset(), AccountType::CreditCard(), "Visa", -5, "Transfer To: Visa"},
      {AccountType::Tracking(), AccountType::Asset(), " Spaced ", 1, "Transfer From:  Spaced "},
  };
  for (const ResolveCase& c : cases) {
    EXPECT_EQ(TransferPayeeResolver::Resolve(c.this_type, c.other_type,
                                             QString::fromUtf8(c.other_name), Decimal(c.amount)),
              QString::fromUtf8(c.expected))
        << c.expected;
  }
}

TEST(TransferPayeeResolverTest, ParseAccountReadsTheNameAfterARecognisedPrefix) {
  const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
      {QStringLiteral("transfer to: savings"), QStringLiteral("savings")},
      {QStringLiteral("To/From Cash"), QStringLiteral("Cash")},
      {QStringLiteral("Transfer : Wallet"), QStringLiteral("Wallet")},
      {QStringLiteral("Transfer To:    "), QString()},
      {QStringLiteral("PAYMENT FROM: Checking "), QStringLiteral("Checking")},
      {QStringLiteral("Groceries"), std::nullopt},
      {QString(), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [payee, expected] : cases) {
    const auto parsed = TransferPayeeResolver::ParseAccount(payee);
    EXPECT_EQ(parsed, expected) << payee.value_or(QStringLiteral("<none>")).toStdString();
  }
}

TEST(TransferPayeeResolverTest, ResolvedPayeeParsesBackToTheTrimmedName) {
  for (const char* name : {"Savings", "  Emergency Fund ", "Bank:Checking"}) {
    for (int amount : {-10, 0, 10}) {
      for (AccountType other : {AccountType::Asset(), AccountType::Liability()}) {
        const QString payee = TransferPayeeResolver::Resolve(
            AccountType::Asset(), other, QString::fromUtf8(name), Decimal(amount));
        EXPECT_EQ(TransferPayeeResolver::ParseAccount(payee),
                  std::optional<QString>(QString::fromUtf8(name).trimmed()))
            << payee.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace quintavel
