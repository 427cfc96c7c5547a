#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

#include "Application/ValueObjects/QuintavelConfig.h"
#include "Common/JsonWriter.h"

namespace quintavel {

// Reads and writes the text of the journal-folder configuration file "quintavel.json" (and of its
// copy in the ".git" folder). Stateless; callable from any thread.
//
// Writing: two-space indented JSON, keys in a fixed order, absent members left out (never null),
// "$type" first in every remote and account map, strings escaped by JsonWriter, no line break
// after the closing brace.
//
// Reading is strict: plain JSON (no comments or trailing commas), at most 64 levels of nesting,
// exact key names, exact JSON types. Unknown keys are skipped. Any deviation makes the whole
// document unreadable (JsonError with a message that names the place).
class QuintavelConfigJsonContext {
 public:
  static constexpr int kMaxDepth = 64;

  // The complete file text. Throws JsonError for a record nested deeper than kMaxDepth.
  static QByteArray Serialize(const QuintavelConfig& config);

  // The record the bytes hold, or nothing when the document is the JSON literal null. A UTF-8
  // byte-order mark is skipped. Throws JsonError for any format error.
  static std::optional<QuintavelConfig> Deserialize(QByteArrayView bytes);
};

}  // namespace quintavel
