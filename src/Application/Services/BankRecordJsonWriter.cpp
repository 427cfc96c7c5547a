/*
 * Writes bank records as JSON, either a list or a single optional record. Both overloads build
 * their own writer and pass each record to one shared helper, so an object looks the same in
 * either form.
 */
#include "Application/Services/BankRecordJsonWriter.h"

#include "Common/JsonWriter.h"

namespace quintavel {
namespace {

// The sequence of calls is the order of the members in the output.
void WriteRecord(JsonWriter& writer, const BankRecord& record) {
  writer.BeginObject();
  writer.MemberOrNull(u"BankId", record.BankId);
  writer.Member(u"Date", record.Date.toString(QStringLiteral("yyyy-MM-dd")));
  writer.MemberOrNull(u"Payee", record.Payee);
  writer.MemberOrNull(u"Memo", record.Memo);
  writer.NumberOrNull(u"Outflow", record.Outflow);
  writer.NumberOrNull(u"Inflow", record.Inflow);
  writer.NumberOrNull(u"RunningBalance", record.RunningBalance);
  // The flag has three states, so an unset one is written as null and stays distinct from false. A
  // key must be followed by exactly one value.
  writer.Key(u"IsPending");
  if (record.IsPending) {
    writer.Bool(*record.IsPending);
  } else {
    writer.Null();
  }
  writer.MemberOrNull(u"Category", record.Category);
  writer.Key(u"Order").Integer(record.Order);
  writer.MemberOrNull(u"SourceCurrency", record.SourceCurrency);
  writer.EndObject();
}

}  // namespace

QByteArray BankRecordJsonWriter::Serialize(const std::vector<BankRecord>& records) {
  JsonWriter writer;
  writer.BeginArray();
  for (const BankRecord& record : records) WriteRecord(writer, record);
  writer.EndArray();
  return writer.ToUtf8();
}

// An absent record gives the document null, whereas an empty list above gives an empty array.
QByteArray BankRecordJsonWriter::Serialize(const std::optional<BankRecord>& record) {
  JsonWriter writer;
  if (record) {
    WriteRecord(writer, *record);
  } else {
    writer.Null();
  }
  return writer.ToUtf8();
}

}  // namespace quintavel
