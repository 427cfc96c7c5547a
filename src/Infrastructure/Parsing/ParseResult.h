#pragma once

#include <QString>
#include <variant>

#include "Domain/Entities/Account.h"
#include "Domain/Entities/Record.h"
#include "Domain/ValueObjects/Price.h"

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
  bool operator==(const IncludeParseResult&) const = default;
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

using ParseResult =
    std::variant<RecordParseResult, AccountParseResult, IncludeParseResult, CommentParseResult,
                 PriceParseResult, CommodityParseResult, ErrorParseResult>;

QString ToText(const ParseResult& result);

}  // namespace quintavel
