#include "Infrastructure/Import/BankRecordJsonContext.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "Common/JsonWriter.h"

namespace quintavel {
namespace {

using Json = nlohmann::json;

constexpr int kMaxDepth = 64;

void WriteRecord(JsonWriter& writer, const BankRecord& record) {
  writer.BeginObject();
  writer.MemberOrNull(u"BankId", record.BankId);
  writer.Member(u"Date", record.Date.toString(QStringLiteral("yyyy-MM-dd")));
  writer.MemberOrNull(u"Payee", record.Payee);
  writer.MemberOrNull(u"Memo", record.Memo);
  writer.NumberOrNull(u"Outflow", record.Outflow);
  writer.NumberOrNull(u"Inflow", record.Inflow);
  writer.NumberOrNull(u"RunningBalance", record.RunningBalance);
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

// Reads the document event by event, so that numbers keep the digits they were written with.
class Reader final : public nlohmann::json_sax<Json> {
 public:
  std::vector<BankRecord> Records;
  bool TopIsNull = false;
  bool TopIsObject = false;

  bool null() override { return Scalar(Value{Kind::Null}); }
  bool boolean(bool value) override { return Scalar(Value{Kind::Bool, {}, value}); }
  bool number_integer(number_integer_t value) override {
    return Scalar(Value{Kind::Number, QString::number(value)});
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Scalar(Value{Kind::Number, QString::number(value)});
  }
  bool number_float(number_float_t, const string_t& text) override {
    return Scalar(Value{Kind::Number, QString::fromStdString(text)});
  }
  bool string(string_t& value) override {
    return Scalar(Value{Kind::String, QString::fromStdString(value)});
  }
  bool binary(binary_t&) override { return Fail(QStringLiteral("binary values are not JSON")); }

  bool start_object(std::size_t) override {
    if (Enter()) return true;
    if (depth_ == 1) {
      TopIsObject = true;
    } else if (!(depth_ == 2 && in_list_)) {
      return Fail(QStringLiteral("a bank record must be an object"));
    }
    current_ = BankRecord{};
    in_record_ = true;
    return true;
  }
  bool end_object() override {
    if (Leave()) return true;
    Records.push_back(current_);
    in_record_ = false;
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (Enter()) return true;
    if (depth_ != 1) return Fail(QStringLiteral("a bank record must be an object"));
    in_list_ = true;
    return true;
  }
  bool end_array() override {
    if (Leave()) return true;
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (skipping_ > 0) return true;
    key_ = QString::fromStdString(name);
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    throw JsonException(QStringLiteral("Invalid JSON at byte %1: %2")
                            .arg(position)
                            .arg(QString::fromUtf8(error.what())));
  }

 private:
  enum class Kind { Null, Bool, Number, String };
  struct Value {
    Kind Type;
    QString Text{};
    bool Flag = false;
  };

  // A container opening: true when it belongs to a skipped member.
  bool Enter() {
    if (skipping_ > 0 || (in_record_ && depth_ == RecordDepth())) {
      if (skipping_ == 0 && IsMember(key_)) Wrong("a single value");
      ++skipping_;
      return true;
    }
    if (++depth_ > kMaxDepth) {
      throw JsonException(
          QStringLiteral("The document is nested deeper than %1 levels.").arg(kMaxDepth));
    }
    return false;
  }
  bool Leave() {
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    return false;
  }
  static bool IsMember(const QString& name) {
    static const QStringList names{QStringLiteral("BankId"),         QStringLiteral("Date"),
                                   QStringLiteral("Payee"),          QStringLiteral("Memo"),
                                   QStringLiteral("Outflow"),        QStringLiteral("Inflow"),
                                   QStringLiteral("RunningBalance"), QStringLiteral("IsPending"),
                                   QStringLiteral("Category"),       QStringLiteral("Order"),
                                   QStringLiteral("SourceCurrency")};
    return names.contains(name);
  }
  int RecordDepth() const { return in_list_ ? 2 : 1; }

  bool Scalar(const Value& value) {
    if (skipping_ > 0) return true;
    if (!in_record_) {
      if (depth_ == 0 && value.Type == Kind::Null) {
        TopIsNull = true;
        return true;
      }
      return Fail(QStringLiteral("a bank record must be an object"));
    }
    Assign(value);
    return true;
  }

  [[noreturn]] bool Fail(const QString& what) const {
    throw JsonException(QStringLiteral("Cannot read bank records: ") + what);
  }
  [[noreturn]] void Wrong(const char* expected) const {
    Fail(QStringLiteral("\"") + key_ + QStringLiteral("\" must be ") +
         QString::fromLatin1(expected));
  }

  QString Text(const Value& value) const {
    if (value.Type == Kind::Null) return QString();
    if (value.Type != Kind::String) Wrong("a string or null");
    // An empty text that is there stays apart from an absent one.
    return value.Text.isNull() ? QStringLiteral("") : value.Text;
  }
  std::optional<Decimal> Number(const Value& value) const {
    if (value.Type == Kind::Null) return std::nullopt;
    if (value.Type != Kind::Number) Wrong("a number or null");
    const std::optional<Decimal> parsed = Decimal::TryParse(value.Text);
    if (!parsed) Wrong("a decimal number without exponent");
    return parsed;
  }

  void Assign(const Value& value) {
    BankRecord& record = current_;
    if (key_ == u"BankId") {
      record.BankId = Text(value);
    } else if (key_ == u"Date") {
      if (value.Type != Kind::String) Wrong("a date written yyyy-MM-dd");
      const QDate date = QDate::fromString(value.Text, QStringLiteral("yyyy-MM-dd"));
      if (!date.isValid() || value.Text.size() != 10) Wrong("a date written yyyy-MM-dd");
      record.Date = date;
    } else if (key_ == u"Payee") {
      record.Payee = Text(value);
    } else if (key_ == u"Memo") {
      record.Memo = Text(value);
    } else if (key_ == u"Outflow") {
      record.Outflow = Number(value);
    } else if (key_ == u"Inflow") {
      record.Inflow = Number(value);
    } else if (key_ == u"RunningBalance") {
      record.RunningBalance = Number(value);
    } else if (key_ == u"IsPending") {
      if (value.Type == Kind::Null) {
        record.IsPending.reset();
      } else if (value.Type == Kind::Bool) {
        record.IsPending = value.Flag;
      } else {
        Wrong("true, false or null");
      }
    } else if (key_ == u"Category") {
      record.Category = Text(value);
    } else if (key_ == u"Order") {
      bool ok = false;
      const qlonglong order = value.Type == Kind::Number ? value.Text.toLongLong(&ok) : 0;
      if (!ok || order < std::numeric_limits<std::int32_t>::min() ||
          order > std::numeric_limits<std::int32_t>::max()) {
        Wrong("a 32-bit integer");
      }
      record.Order = static_cast<int>(order);
    } else if (key_ == u"SourceCurrency") {
      record.SourceCurrency = Text(value);
    }
  }

  int depth_ = 0;
  int skipping_ = 0;
  bool in_list_ = false;
  bool in_record_ = false;
  QString key_;
  BankRecord current_;
};

Reader Read(QByteArrayView json) {
  Reader reader;
  try {
    Json::sax_parse(json.begin(), json.end(), &reader);
  } catch (const Json::exception& error) {
    throw JsonException(QStringLiteral("Invalid JSON: ") + QString::fromUtf8(error.what()));
  }
  return reader;
}

}  // namespace

QByteArray BankRecordJsonContext::Serialize(const std::vector<BankRecord>& records) {
  JsonWriter writer;
  writer.BeginArray();
  for (const BankRecord& record : records) WriteRecord(writer, record);
  writer.EndArray();
  return writer.ToUtf8();
}

QByteArray BankRecordJsonContext::Serialize(const std::optional<BankRecord>& record) {
  JsonWriter writer;
  if (record) {
    WriteRecord(writer, *record);
  } else {
    writer.Null();
  }
  return writer.ToUtf8();
}

std::vector<BankRecord> BankRecordJsonContext::DeserializeList(QByteArrayView json) {
  Reader reader = Read(json);
  if (reader.TopIsObject) {
    throw JsonException(QStringLiteral("Cannot read bank records: expected an array"));
  }
  return std::move(reader.Records);
}

std::optional<BankRecord> BankRecordJsonContext::Deserialize(QByteArrayView json) {
  Reader reader = Read(json);
  if (reader.TopIsNull) return std::nullopt;
  if (!reader.TopIsObject || reader.Records.size() != 1) {
    throw JsonException(QStringLiteral("Cannot read bank records: expected one object"));
  }
  return reader.Records.front();
}

}  // namespace quintavel
