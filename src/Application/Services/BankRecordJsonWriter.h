#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

#include "Domain/Entities/BankRecord.h"

namespace quintavel {

// Bank rows as JSON, for the import review's raw-data tabs and the files saved from them: an
// array of objects with the eleven members of BankRecord in declared order and under their own
// names, indented by two spaces, without a final line break. Decimals keep their scale (12.50
// stays 12.50); absent values are null; texts are escaped as JsonWriter escapes them (everything
// outside printable ASCII and the HTML-sensitive characters as \uXXXX). A text that is null (as
// opposed to empty) is written as null. BankRecordJsonContext reads it back.
class BankRecordJsonWriter final {
 public:
  BankRecordJsonWriter() = delete;

  static QByteArray Serialize(const std::vector<BankRecord>& records);
  // One object; null for an absent record.
  static QByteArray Serialize(const std::optional<BankRecord>& record);
};

}  // namespace quintavel
