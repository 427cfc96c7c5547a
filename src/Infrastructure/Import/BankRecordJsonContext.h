#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

#include "Application/Services/BankRecordJsonWriter.h"
#include "Domain/Entities/BankRecord.h"

namespace quintavel {

// Bank rows as JSON, for the import review's raw-data tabs and the files saved from them: an
// array of objects with the eleven members of BankRecord in declared order and under their own
// names, indented by two spaces, without a final line break. Decimals keep their scale (12.50
// stays 12.50); absent values are null; texts are escaped as JsonWriter escapes them (everything
// outside printable ASCII and the HTML-sensitive characters as \uXXXX). A text that is null (as
// opposed to empty) is written as null.
//
// Reading takes the members by their exact names and skips the others; a missing member keeps
// its default (Date 0001-01-01, Order 0, the rest empty). A member of the wrong JSON type, a
// decimal or integer given as a string, or a date in another form than yyyy-MM-dd fails with
// JsonError, as does null for Date or Order.
class BankRecordJsonContext final {
 public:
  BankRecordJsonContext() = delete;

  static QByteArray Serialize(const std::vector<BankRecord>& records) {
    return BankRecordJsonWriter::Serialize(records);
  }
  // One object; null for an absent record.
  static QByteArray Serialize(const std::optional<BankRecord>& record) {
    return BankRecordJsonWriter::Serialize(record);
  }

  static std::vector<BankRecord> DeserializeList(QByteArrayView json);
  // Nothing for a document that is null.
  static std::optional<BankRecord> Deserialize(QByteArrayView json);
};

}  // namespace quintavel
