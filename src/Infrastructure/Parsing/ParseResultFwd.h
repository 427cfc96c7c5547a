#pragma once

#include <variant>

namespace quintavel {

// The parser's results by name, for headers that only pass them on (see ParseResult.h): a change
// to Record.h then recompiles only the code that looks inside them.
struct RecordParseResult;
struct AccountParseResult;
struct IncludeParseResult;
struct CommentParseResult;
struct PriceParseResult;
struct CommodityParseResult;
struct ErrorParseResult;
struct SkippedParseResult;

using ParseResult =
    std::variant<RecordParseResult, AccountParseResult, IncludeParseResult, CommentParseResult,
                 PriceParseResult, CommodityParseResult, ErrorParseResult, SkippedParseResult>;

}  // namespace quintavel
