#include "Infrastructure/Pricing/PricingJsonContext.h"

#include "Common/Exceptions.h"
#include "Infrastructure/Import/Json/JsonTextTree.h"

namespace quintavel {

namespace {

constexpr std::size_t kMaxDepth = 64;
// Exponents beyond this either overflow every decimal or round every digit away.
constexpr int kMaxExponent = 80;

using Node = JsonTextNode;

[[noreturn]] void Misfit(const QString& what) {
  throw TextFormatError(QStringLiteral("The answer does not have the expected form: ") + what);
}

Node Parse(const QByteArray& json) {
  try {
    return ParseJsonTextTree(json, kMaxDepth);
  } catch (const JsonTextTreeException&) {
    throw TextFormatError(QStringLiteral("The answer is not valid JSON."));
  }
}

std::optional<QString> ReadString(const Node* node, const char* name) {
  if (!node || node->IsNull()) return std::nullopt;
  if (node->kind != Node::Kind::String)
    Misfit(QString::fromLatin1(name) + QStringLiteral(" is not a string"));
  return node->text;
}

Decimal ReadNumber(const Node& node, const QString& name) {
  if (node.kind != Node::Kind::Number) Misfit(name + QStringLiteral(" is not a number"));
  const std::optional<Decimal> value = PricingJsonContext::ParseJsonNumber(node.text);
  if (!value) Misfit(name + QStringLiteral(" is out of range"));
  return *value;
}

std::optional<Decimal> ReadOptionalNumber(const Node* node, const char* name) {
  if (!node || node->IsNull()) return std::nullopt;
  return ReadNumber(*node, QString::fromLatin1(name));
}

const Node* RequireObject(const Node& node, const QString& name) {
  if (node.kind != Node::Kind::Object) Misfit(name + QStringLiteral(" is not an object"));
  return &node;
}

std::vector<std::pair<QString, Decimal>> ReadRates(const Node& node, const QString& name) {
  RequireObject(node, name);
  std::vector<std::pair<QString, Decimal>> rates;
  rates.reserve(node.members.size());
  for (const auto& [code, value] : node.members) rates.emplace_back(code, ReadNumber(value, code));
  return rates;
}

TwelveDataEntry ReadEntry(const Node& node) {
  RequireObject(node, QStringLiteral("an entry"));
  TwelveDataEntry entry;
  entry.Symbol = ReadString(node.Member(u"symbol"), "symbol");
  entry.Close = ReadString(node.Member(u"close"), "close");
  entry.Currency = ReadString(node.Member(u"currency"), "currency");
  if (const Node* meta = node.Member(u"meta"); meta && !meta->IsNull()) {
    RequireObject(*meta, QStringLiteral("meta"));
    entry.Meta = TwelveDataMeta{ReadString(meta->Member(u"symbol"), "symbol"),
                                ReadString(meta->Member(u"currency"), "currency")};
  }
  if (const Node* values = node.Member(u"values"); values && !values->IsNull()) {
    if (values->kind != Node::Kind::Array) Misfit(QStringLiteral("values is not an array"));
    std::vector<std::optional<TwelveDataValue>> list;
    list.reserve(values->items.size());
    for (const Node& item : values->items) {
      if (item.IsNull()) {
        list.emplace_back();
        continue;
      }
      RequireObject(item, QStringLiteral("a value"));
      list.emplace_back(TwelveDataValue{ReadString(item.Member(u"datetime"), "datetime"),
                                        ReadString(item.Member(u"close"), "close")});
    }
    entry.Values = std::move(list);
  }
  return entry;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The decimal of sign, integer digits, fraction digits and a power of ten.
std::optional<Decimal> FromParts(bool negative, QStringView integer, QStringView fraction,
                                 long long exponent) {
  QString digits = integer.toString() + fraction.toString();
  long long point = integer.size() + exponent;  // digits before the decimal point
  // Leading zeros carry nothing; dropping them keeps huge exponents of zero harmless.
  qsizetype lead = 0;
  while (lead < digits.size() - 1 && digits[lead] == u'0') ++lead;
  digits.remove(0, lead);
  point -= lead;
  if (digits == u"0") return Decimal::Zero;
  if (point > 29) return std::nullopt;
  QString text;
  if (point <= 0) {
    if (-point > kMaxExponent) return Decimal::Zero;
    text = QStringLiteral("0.") + QString(static_cast<qsizetype>(-point), u'0') + digits;
  } else if (point >= digits.size()) {
    text = digits + QString(static_cast<qsizetype>(point - digits.size()), u'0');
  } else {
    text = digits.left(point) + u'.' + digits.mid(point);
  }
  std::optional<Decimal> value = Decimal::TryParse(text);
  if (value && negative) value = -*value;
  return value;
}

// Reads "digits[.digits][e[+-]digits]" with "," allowed between integer digits when
// `allow_groups`; nothing for any other text.
std::optional<Decimal> ReadUnsignedNumber(QStringView text, bool negative, bool allow_groups) {
  qsizetype i = 0;
  QString integer;
  while (i < text.size() && (IsDigit(text[i]) || (allow_groups && text[i] == u','))) {
    if (text[i] != u',') integer += text[i];
    ++i;
  }
  QString fraction;
  if (i < text.size() && text[i] == u'.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) fraction += text[i++];
  }
  if (integer.isEmpty() && fraction.isEmpty()) return std::nullopt;
  long long exponent = 0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
      exponent_negative = text[i] == u'-';
      ++i;
    }
    const qsizetype start = i;
    while (i < text.size() && IsDigit(text[i])) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i].unicode() - u'0');
      ++i;
    }
    if (i == start) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  if (integer.isEmpty()) integer = QStringLiteral("0");
  return FromParts(negative, integer, fraction, exponent);
}

}  // namespace

std::optional<Decimal> PricingJsonContext::ParseJsonNumber(QStringView text) {
  bool negative = false;
  if (text.startsWith(u'-')) {
    negative = true;
    text = text.sliced(1);
  }
  return ReadUnsignedNumber(text, negative, /*allow_groups=*/false);
}

std::optional<QDate> PricingJsonContext::ParseExactDate(QStringView text) {
  if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
  for (const qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!IsDigit(text[i])) return std::nullopt;
  }
  const QDate date(text.first(4).toInt(), text.sliced(5, 2).toInt(), text.sliced(8, 2).toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<Decimal> PricingJsonContext::ParseLenientDecimal(QStringView text) {
  constexpr QChar kCurrencySign = u'\u00A4';
  text = text.trimmed();
  bool negative = false;
  bool signed_already = false;
  auto take_sign_front = [&] {
    if (!signed_already && (text.startsWith(u'-') || text.startsWith(u'+'))) {
      negative = text.startsWith(u'-');
      signed_already = true;
      text = text.sliced(1).trimmed();
    }
  };
  auto take_currency = [&] {
    if (text.startsWith(kCurrencySign)) text = text.sliced(1).trimmed();
    if (text.endsWith(kCurrencySign)) text = text.chopped(1).trimmed();
  };
  if (text.startsWith(u'(') && text.endsWith(u')') && text.size() >= 2) {
    negative = true;
    signed_already = true;
    text = text.sliced(1, text.size() - 2).trimmed();
  }
  take_sign_front();
  take_currency();
  take_sign_front();
  if (!signed_already && (text.endsWith(u'-') || text.endsWith(u'+'))) {
    negative = text.endsWith(u'-');
    text = text.chopped(1).trimmed();
    take_currency();
  }
  if (text.isEmpty()) return std::nullopt;
  return ReadUnsignedNumber(text, negative, /*allow_groups=*/true);
}

std::optional<FrankfurterLatest> PricingJsonContext::ReadFrankfurterLatest(const QByteArray& json) {
  const Node root = Parse(json);
  if (root.IsNull()) return std::nullopt;
  RequireObject(root, QStringLiteral("the answer"));
  FrankfurterLatest latest;
  latest.Amount = ReadOptionalNumber(root.Member(u"amount"), "amount");
  latest.Base = ReadString(root.Member(u"base"), "base");
  latest.Date = ReadString(root.Member(u"date"), "date");
  if (const Node* rates = root.Member(u"rates"); rates && !rates->IsNull()) {
    latest.Rates = ReadRates(*rates, QStringLiteral("rates"));
  }
  return latest;
}

std::optional<FrankfurterSeries> PricingJsonContext::ReadFrankfurterSeries(const QByteArray& json) {
  const Node root = Parse(json);
  if (root.IsNull()) return std::nullopt;
  RequireObject(root, QStringLiteral("the answer"));
  FrankfurterSeries series;
  series.Amount = ReadOptionalNumber(root.Member(u"amount"), "amount");
  series.Base = ReadString(root.Member(u"base"), "base");
  if (const Node* rates = root.Member(u"rates"); rates && !rates->IsNull()) {
    RequireObject(*rates, QStringLiteral("rates"));
    std::vector<std::pair<QString, std::vector<std::pair<QString, Decimal>>>> days;
    days.reserve(rates->members.size());
    for (const auto& [date, day] : rates->members) days.emplace_back(date, ReadRates(day, date));
    series.Rates = std::move(days);
  }
  return series;
}

std::optional<TwelveDataEntry> PricingJsonContext::ReadTwelveDataEntry(const QByteArray& json) {
  const Node root = Parse(json);
  if (root.IsNull()) return std::nullopt;
  return ReadEntry(root);
}

std::vector<std::pair<QString, std::optional<TwelveDataEntry>>>
PricingJsonContext::ReadTwelveDataEntries(const QByteArray& json) {
  const Node root = Parse(json);
  std::vector<std::pair<QString, std::optional<TwelveDataEntry>>> entries;
  if (root.IsNull()) return entries;
  RequireObject(root, QStringLiteral("the answer"));
  entries.reserve(root.members.size());
  for (const auto& [symbol, value] : root.members) {
    if (value.IsNull()) {
      entries.emplace_back(symbol, std::nullopt);
    } else {
      entries.emplace_back(symbol, ReadEntry(value));
    }
  }
  return entries;
}

std::optional<QString> PricingJsonContext::ReadServiceErrorMessage(const QByteArray& json) {
  try {
    const Node root = Parse(json);
    if (root.kind != Node::Kind::Object) return std::nullopt;
    const Node* status = root.Member(u"status");
    if (!status || status->kind != Node::Kind::String || status->text != u"error") {
      return std::nullopt;
    }
    const Node* message = root.Member(u"message");
    if (message && message->kind == Node::Kind::String && !message->text.isEmpty()) {
      return message->text;
    }
    return QString();
  } catch (const TextFormatError&) {
    return std::nullopt;
  }
}

}  // namespace quintavel
