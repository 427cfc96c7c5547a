// libFuzzer entry for the journal parser: the bytes as one journal file, read whole, with the
// missing amounts filled in, and read again by regions cut at line starts as the partial re-read
// does. Every result must address bytes of the file.
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "Domain/Entities/Record.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"

using quintavel::JournalParser;
using quintavel::ParseResult;
using quintavel::RecordParseResult;

namespace {

// A byte-order mark is not counted in offsets.
qsizetype BodySize(QByteArrayView bytes) {
  return bytes.startsWith("\xEF\xBB\xBF") ? bytes.size() - 3 : bytes.size();
}

bool CheckInside(ParseResult&& result, qsizetype body_size) {
  if (const auto* read = std::get_if<RecordParseResult>(&result)) {
    if (const auto& source = read->Record.Source) {
      if (source->StartOffset < 0 || source->Length < 0 ||
          source->StartOffset + source->Length > body_size) {
        std::abort();
      }
    }
  }
  return true;
}

}  // namespace

// The file names the parser keeps for the program's life are kept on purpose (clang, unlike g++,
// does not say that it sanitizes, so ImmortalText.cpp does not pass them over itself).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:quintavel::ImmortalTextObject\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype body_size = BodySize(bytes);
  const QString file = QStringLiteral("fuzz.journal");
  const auto sink = [&](ParseResult&& result) { return CheckInside(std::move(result), body_size); };
  JournalParser::Parse(bytes, file, sink);
  JournalParser(JournalParser::Options{.InferAmounts = true}).ParseFile(bytes, file, sink);

  // The second half of the file alone, from the first line start after its middle.
  const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
  qsizetype from = body.size() / 2;
  while (from < body.size() && from > 0 && body[from - 1] != '\n') ++from;
  int lines_before = 0;
  for (qsizetype at = 0; at < from; ++at) lines_before += body[at] == '\n' ? 1 : 0;
  JournalParser::ParseRegion(
      body, JournalParser::Region{from, body.size(), lines_before}, file, {},
      [&](ParseResult&& result) { return CheckInside(std::move(result), body.size()); });
  return 0;
}
