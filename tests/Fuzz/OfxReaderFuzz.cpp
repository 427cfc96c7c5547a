// libFuzzer entry for the OFX reader: the input is the file, decoded as its header declares and
// parsed into blocks, rows and the account; the date rule also gets the input's first line.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Infrastructure/Import/OfxStatementParser.h"

using quintavel::OfxImportOptions;
using quintavel::OfxStatementParser;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString text = OfxStatementParser::DecodeOfxBytes(bytes);
  const auto parsed = OfxStatementParser::ParseOfxContent(text, OfxImportOptions{});
  if (parsed.IsOk()) {
    // The invariants the import wizard relies on.
    int invalid = 0;
    for (const auto& row : *parsed.Value().Transactions) invalid += row.IsValid() ? 0 : 1;
    if (invalid != parsed.Value().Errors->size()) __builtin_trap();
  }
  (void)OfxStatementParser::TryParseOfxDate(QStringView(text).left(text.indexOf(u'\n')));
  return 0;
}
