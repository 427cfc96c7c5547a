/*
 * Turns parser results into readable text, with one ToString for each result type that hands its
 * name and fields to RecordText. Results that wrap a domain object nest that object's own text,
 * and the others pass their strings and numbers straight through. ToText serves callers that hold
 * the variant and forwards to the result inside it.
 */
#include "Infrastructure/Parsing/ParseResult.h"

#include "Common/RecordText.h"

namespace quintavel {

QString RecordParseResult::ToString() const {
  return RecordText(u"RecordParseResult", {{u"Record", Record.ToString()}});
}

QString AccountParseResult::ToString() const {
  return RecordText(u"AccountParseResult", {{u"Account", Account.ToString()}});
}

// LineOffset is left out of the text, as it is left out of equality.
QString IncludeParseResult::ToString() const {
  return RecordText(u"IncludeParseResult", {{u"Path", Path}});
}

QString CommentParseResult::ToString() const {
  return RecordText(u"CommentParseResult",
                    {{u"Text", Text}, {u"LineNumber", QString::number(LineNumber)}});
}

QString PriceParseResult::ToString() const {
  return RecordText(u"PriceParseResult", {{u"Price", Price.ToString()}});
}

QString CommodityParseResult::ToString() const {
  return RecordText(u"CommodityParseResult",
                    {{u"Commodity", Commodity}, {u"Precision", QString::number(Precision)}});
}

QString ErrorParseResult::ToString() const {
  return RecordText(
      u"ErrorParseResult",
      {{u"Message", Message}, {u"LineNumber", QString::number(LineNumber)}, {u"Context", Context}});
}

QString SkippedParseResult::ToString() const {
  return RecordText(u"SkippedParseResult", {{u"Reason", Reason},
                                            {u"File", File},
                                            {u"LineNumber", QString::number(LineNumber)},
                                            {u"Context", Context}});
}

// The lambda is compiled for every alternative of ParseResult, so a type added there needs a
// ToString of its own.
QString ToText(const ParseResult& result) {
  return std::visit([](const auto& value) { return value.ToString(); }, result);
}

}  // namespace quintavel
