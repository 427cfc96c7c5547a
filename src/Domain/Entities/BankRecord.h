#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "Common/Decimal.h"

namespace quintavel {

// One row of bank data from any importer. Outflow and Inflow hold the money leaving and entering
// the account as non-negative numbers; an importer fills one of the two.
struct BankRecord {
  // The row's identifier in its source.
  QString BankId{};
  QDate Date{};
  QString Payee{};
  QString Memo{};
  std::optional<Decimal> Outflow{};
  std::optional<Decimal> Inflow{};
  std::optional<Decimal> RunningBalance{};
  std::optional<bool> IsPending{};
  QString Category{};
  // The row's position in its source.
  int Order = 0;
  QString SourceCurrency{};

  // All eleven members; amounts numerically.
  bool operator==(const BankRecord&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
