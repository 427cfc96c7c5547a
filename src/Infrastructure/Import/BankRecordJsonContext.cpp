#include "Infrastructure/Import/BankRecordJsonContext.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>

#include "Common/JsonWriter.h"
#include "Infrastructure/Import/Json/JsonTextTree.h"

namespace quintavel {
namespace {

constexpr int kMaxDepth = 64;

using Node = JsonTextNode;

[[noreturn]] void Fail(const QString& what) {
  throw JsonError(QStringLiteral("Cannot read bank records: ") + what);
}
[[noreturn]] void Wrong(const QString& key, const char* expected) {
  Fail(QStringLiteral("\"") + key + QStringLiteral("\" must be ") + QString::fromLatin1(expected));
}

bool IsMember(const QString& name) {
  static const QStringList names{
      QStringLiteral("BankId"),         QStringLiteral("Date"),          QStringLiteral("Payee"),
      QStringLiteral("Memo"),           QStringLiteral("Outflow"),       QStringLiteral("Inflow"),
      QStringLiteral("RunningBalance"), QStringLiteral("IsPending"),     QStringLiteral("Category"),
      QStringLiteral("Order"),          QStringLiteral("SourceCurrency")};
  return names.contains(name);
}

QString Text(const QString& key, const Node& value) {
  if (value.kind == Node::Kind::Null) return QString();
  if (value.kind != Node::Kind::String) Wrong(key, "a string or null");
  // An empty text that is there stays apart from an absent one.
  return value.text.isNull() ? QStringLiteral("") : value.text;
}

std::optional<Decimal> Number(const QString& key, const Node& value) {
  if (value.kind == Node::Kind::Null) return std::nullopt;
  if (value.kind != Node::Kind::Number) Wrong(key, "a number or null");
  const std::optional<Decimal> parsed = Decimal::TryParse(value.text);
  if (!parsed) Wrong(key, "a decimal number without exponent");
  return parsed;
}

void Assign(BankRecord& record, const QString& key, const Node& value) {
  if (key == u"BankId") {
    record.BankId = Text(key, value);
  } else if (key == u"Date") {
    if (value.kind != Node::Kind::String) Wrong(key, "a date written yyyy-MM-dd");
    const QDate date = QDate::fromString(value.text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || value.text.size() != 10) Wrong(key, "a date written yyyy-MM-dd");
    record.Date = date;
  } else if (key == u"Payee") {
    record.Payee = Text(key, value);
  } else if (key == u"Memo") {
    record.Memo = Text(key, value);
  } else if (key == u"Outflow") {
    record.Outflow = Number(key, value);
  } else if (key == u"Inflow") {
    record.Inflow = Number(key, value);
  } else if (key == u"RunningBalance") {
    record.RunningBalance = Number(key, value);
  } else if (key == u"IsPending") {
    if (value.kind == Node::Kind::Null) {
      record.IsPending.reset();
    } else if (value.kind == Node::Kind::Bool) {
      record.IsPending = value.flag;
    } else {
      Wrong(key, "true, false or null");
    }
  } else if (key == u"Category") {
    record.Category = Text(key, value);
  } else if (key == u"Order") {
    bool ok = false;
    const qlonglong order = value.kind == Node::Kind::Number ? value.text.toLongLong(&ok) : 0;
    if (!ok || order < std::numeric_limits<std::int32_t>::min() ||
        order > std::numeric_limits<std::int32_t>::max()) {
      Wrong(key, "a 32-bit integer");
    }
    record.Order = static_cast<int>(order);
  } else if (key == u"SourceCurrency") {
    record.SourceCurrency = Text(key, value);
  }
}

// Members in the order written, so that a repeated name is checked each time and the last counts.
BankRecord ReadRecord(const Node& object) {
  if (object.kind != Node::Kind::Object) Fail(QStringLiteral("a bank record must be an object"));
  BankRecord record;
  for (const auto& [key, value] : object.members) {
    if (value.kind == Node::Kind::Object || value.kind == Node::Kind::Array) {
      if (IsMember(key)) Wrong(key, "a single value");
      continue;
    }
    Assign(record, key, value);
  }
  return record;
}

Node Parse(QByteArrayView json) {
  try {
    return ParseJsonTextTree(json, kMaxDepth);
  } catch (const JsonTextTreeException& error) {
    if (error.TooDeep()) {
      throw JsonError(
          QStringLiteral("The document is nested deeper than %1 levels.").arg(kMaxDepth));
    }
    if (const std::optional<std::size_t> position = error.BytePosition()) {
      throw JsonError(
          QStringLiteral("Invalid JSON at byte %1: %2").arg(*position).arg(error.Message()));
    }
    throw JsonError(QStringLiteral("Invalid JSON: ") + error.Message());
  }
}

}  // namespace

std::vector<BankRecord> BankRecordJsonContext::DeserializeList(QByteArrayView json) {
  const Node root = Parse(json);
  switch (root.kind) {
    case Node::Kind::Null:
      return {};
    case Node::Kind::Array: {
      std::vector<BankRecord> records;
      records.reserve(root.items.size());
      for (const Node& item : root.items) records.push_back(ReadRecord(item));
      return records;
    }
    case Node::Kind::Object:
      ReadRecord(root);
      throw JsonError(QStringLiteral("Cannot read bank records: expected an array"));
    default:
      Fail(QStringLiteral("a bank record must be an object"));
  }
}

std::optional<BankRecord> BankRecordJsonContext::Deserialize(QByteArrayView json) {
  const Node root = Parse(json);
  switch (root.kind) {
    case Node::Kind::Null:
      return std::nullopt;
    case Node::Kind::Object:
      return ReadRecord(root);
    case Node::Kind::Array:
      for (const Node& item : root.items) ReadRecord(item);
      throw JsonError(QStringLiteral("Cannot read bank records: expected one object"));
    default:
      Fail(QStringLiteral("a bank record must be an object"));
  }
}

}  // namespace quintavel
