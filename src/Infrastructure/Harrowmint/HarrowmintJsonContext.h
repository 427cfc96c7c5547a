#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Common/Exceptions.h"

namespace quintavel {

// One transaction of a companion-tool output file.
struct HarrowmintTransaction {
  QDate Date{};
  QString Payee{};
  std::optional<QString> Memo{};
  std::optional<Decimal> Outflow{};
  std::optional<Decimal> Inflow{};
  std::optional<Decimal> RunningBalance{};
  bool IsPending = false;
  std::optional<QString> Category{};

  bool operator==(const HarrowmintTransaction&) const = default;
};

// One companion-tool output file: the transactions one bank script fetched.
struct HarrowmintOutput {
  QString Bank{};
  // When the tool fetched them; read and not used.
  QDateTime ScrapedAt{};
  std::vector<HarrowmintTransaction> Transactions{};

  bool operator==(const HarrowmintOutput&) const = default;
};

// Reads the companion tool's output files. Keys match exactly, with case; unknown keys are
// skipped at any depth; amounts are JSON numbers read exactly from their text; a date is exactly
// "yyyy-MM-dd". Comments, trailing commas and nesting deeper than 64 levels are errors.
class HarrowmintJsonContext {
 public:
  // Nothing for a file that holds only null. Throws TextFormatError, saying what is wrong, for
  // anything that is not an output file ("bank" and "transactions" are required).
  static std::optional<HarrowmintOutput> ReadOutput(const QByteArray& json);
};

}  // namespace quintavel
