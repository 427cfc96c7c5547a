#include "Domain/ValueObjects/AccountType.h"

namespace quintavel {

const QList<AccountType>& AccountType::Selectable() {
  static const QList<AccountType> kinds{Asset(), Liability(), CreditCard(), Tracking()};
  return kinds;
}

QString AccountType::RootSegment() const {
  switch (kind_) {
    case Kind::Unknown:
      return QString();
    case Kind::Asset:
      return QStringLiteral("Assets");
    case Kind::Liability:
      return QStringLiteral("Liabilities");
    case Kind::Equity:
      return QStringLiteral("Equity");
    case Kind::Income:
      return QStringLiteral("Income");
    case Kind::Expense:
      return QStringLiteral("Expenses");
    case Kind::Budget:
      return QStringLiteral("Budget");
    case Kind::Tracking:
      return QStringLiteral("Tracking");
    case Kind::CreditCard:
      return QStringLiteral("Liabilities:CreditCard");
  }
  return QString();
}

bool AccountType::IsTransferable() const noexcept {
  switch (kind_) {
    case Kind::Asset:
    case Kind::Liability:
    case Kind::Tracking:
    case Kind::CreditCard:
      return true;
    case Kind::Unknown:
    case Kind::Equity:
    case Kind::Income:
    case Kind::Expense:
    case Kind::Budget:
      return false;
  }
  return false;
}

QString AccountType::ToString() const { return ToText(kind_); }

QString ToText(AccountType::Kind kind) {
  switch (kind) {
    case AccountType::Kind::Unknown:
      return QStringLiteral("Unknown");
    case AccountType::Kind::Asset:
      return QStringLiteral("Asset");
    case AccountType::Kind::Liability:
      return QStringLiteral("Liability");
    case AccountType::Kind::Equity:
      return QStringLiteral("Equity");
    case AccountType::Kind::Income:
      return QStringLiteral("Income");
    case AccountType::Kind::Expense:
      return QStringLiteral("Expense");
    case AccountType::Kind::Budget:
      return QStringLiteral("Budget");
    case AccountType::Kind::Tracking:
      return QStringLiteral("Tracking");
    case AccountType::Kind::CreditCard:
      return QStringLiteral("CreditCard");
  }
  // A value outside the enumeration prints as its number.
  return QString::number(static_cast<int>(kind));
}

}  // namespace quintavel
