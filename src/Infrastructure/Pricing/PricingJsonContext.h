#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

#include "Common/Decimal.h"

namespace quintavel {

// Frankfurter's answer for the latest rates: `Amount` units of `Base` are worth each rate.
struct FrankfurterLatest {
  std::optional<Decimal> Amount;
  std::optional<QString> Base;
  std::optional<QString> Date;
  // Currency code and rate, in document order.
  std::optional<std::vector<std::pair<QString, Decimal>>> Rates;
  bool operator==(const FrankfurterLatest&) const = default;
};

// Frankfurter's answer for a range of dates.
struct FrankfurterSeries {
  std::optional<Decimal> Amount;
  std::optional<QString> Base;
  // Date text, then currency code and rate, in document order.
  std::optional<std::vector<std::pair<QString, std::vector<std::pair<QString, Decimal>>>>> Rates;
  bool operator==(const FrankfurterSeries&) const = default;
};

struct TwelveDataMeta {
  std::optional<QString> Symbol;
  std::optional<QString> Currency;
  bool operator==(const TwelveDataMeta&) const = default;
};

struct TwelveDataValue {
  std::optional<QString> Datetime;
  std::optional<QString> Close;
  bool operator==(const TwelveDataValue&) const = default;
};

// Twelve Data's answer for one symbol: a quote (symbol, close, currency) or a series (meta,
// values). Prices are JSON strings.
struct TwelveDataEntry {
  std::optional<QString> Symbol;
  std::optional<QString> Close;
  std::optional<QString> Currency;
  std::optional<TwelveDataMeta> Meta;
  // A null element stays as nothing.
  std::optional<std::vector<std::optional<TwelveDataValue>>> Values;
  bool operator==(const TwelveDataEntry&) const = default;
};

// Reads the price services' answers into the records above. Members are matched by their exact
// names and every other member is ignored; an absent or null member leaves its field empty. A
// member of the wrong JSON type (a string where a number belongs, a number where a string
// belongs), text that is not JSON, or nesting deeper than 64 levels throws TextFormatError.
// Numbers are read from their text, never through binary floating point.
class PricingJsonContext {
 public:
  PricingJsonContext() = delete;

  // Nothing for the document null.
  static std::optional<FrankfurterLatest> ReadFrankfurterLatest(const QByteArray& json);
  static std::optional<FrankfurterSeries> ReadFrankfurterSeries(const QByteArray& json);
  static std::optional<TwelveDataEntry> ReadTwelveDataEntry(const QByteArray& json);
  // An object whose members are symbols and whose values are entries (null values stay nothing);
  // the document null gives an empty list.
  static std::vector<std::pair<QString, std::optional<TwelveDataEntry>>> ReadTwelveDataEntries(
      const QByteArray& json);

  // The message of a top-level object {"status": "error", "message": ...}, the shape in which
  // Twelve Data refuses a request; nothing for any other text.
  static std::optional<QString> ReadServiceErrorMessage(const QByteArray& json);

  // A decimal text in the most lenient invariant form: white space around it, a sign before or
  // after, parentheses for a negative, "," between groups of the integer part, a "." decimal
  // point, an exponent and the currency sign "¤". Nothing for anything else or a value beyond the
  // range.
  static std::optional<Decimal> ParseLenientDecimal(QStringView text);
  // A JSON number's text (exponent allowed) as a decimal; nothing beyond the range.
  static std::optional<Decimal> ParseJsonNumber(QStringView text);
  // A date written exactly "yyyy-MM-dd" (four, two and two digits); nothing for anything else.
  static std::optional<QDate> ParseExactDate(QStringView text);
};

}  // namespace quintavel
