#pragma once

#include <QChar>
#include <QString>
#include <optional>

#include "Domain/Entities/Account.h"
#include "Domain/Entities/Record.h"
#include "Domain/ValueObjects/Price.h"
#include "Infrastructure/Parsing/ParseResultFwd.h"

namespace quintavel {

// What the journal parser reads from one file, in line order (a transaction when it ends).

struct RecordParseResult {
  ::quintavel::Record Record;
  bool operator==(const RecordParseResult&) const = default;
  QString ToString() const;
};

struct AccountParseResult {
  ::quintavel::Account Account;
  bool operator==(const AccountParseResult&) const = default;
  QString ToString() const;
};

struct IncludeParseResult {
  QString Path;  // as written, trimmed
  // Byte offset of the include line's first byte in its file (not part of the value).
  qint64 LineOffset = 0;
  bool operator==(const IncludeParseResult& other) const { return Path == other.Path; }
  QString ToString() const;
};

struct CommentParseResult {
  QString Text;
  int LineNumber = 0;  // 1-based
  bool operator==(const CommentParseResult&) const = default;
  QString ToString() const;
};

struct PriceParseResult {
  ::quintavel::Price Price;
  bool operator==(const PriceParseResult&) const = default;
  QString ToString() const;
};

struct CommodityParseResult {
  QString Commodity;
  int Precision = 0;
  // The decimal mark the directive's number shows ("commodity 1.000,00 EUR" gives ",").
  std::optional<QChar> DecimalMark{};
  bool operator==(const CommodityParseResult&) const = default;
  QString ToString() const;
};

struct ErrorParseResult {
  QString Message;
  int LineNumber = 0;
  QString Context;  // the whole line
  bool operator==(const ErrorParseResult&) const = default;
  QString ToString() const;
};

// A line that looks like journal content but is not read (a date the program does not read, a
// periodic or automated transaction, a directive that would change how later lines read): the
// loaded journal reports these, so nothing is skipped silently.
struct SkippedParseResult {
  QString Reason;
  QString File;  // as handed to the parser
  int LineNumber = 0;
  QString Context;  // the whole line
  bool operator==(const SkippedParseResult&) const = default;
  QString ToString() const;
};

QString ToText(const ParseResult& result);

}  // namespace quintavel
