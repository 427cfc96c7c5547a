#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

#include "Common/Exceptions.h"

namespace quintavel {

class Decimal;

// A JSON document that cannot be read or written: bad syntax, a value of the wrong type, nesting
// beyond the limit. The message says what and where.
class JsonError : public Exception {
 public:
  using Exception::Exception;
};

// Streaming writer for every JSON file and request body we produce. Keys come out in the order they
// are written, and strings are escaped the way our files have always been written: printable ASCII
// as is except " & ' + < > \ and `, which (like every control character, DEL and everything outside
// ASCII) become \uXXXX with upper-case hex; \\ \n \r \t \b \f keep their short forms. The output is
// therefore pure ASCII.
//
// Indented output has two spaces per level, a line feed between lines, ": " after a key, one member
// or element per line, [] and {} for empty containers, and no line break after the last brace.
// Misuse (a value without a key inside an object, an unbalanced End...) throws
// InvalidStateError; nesting deeper than the maximum depth throws JsonError.
class JsonWriter {
 public:
  enum class Style { Indented, Compact };
  static constexpr int kDefaultMaxDepth = 64;

  explicit JsonWriter(Style style = Style::Indented, int max_depth = kDefaultMaxDepth);

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(QStringView name);
  JsonWriter& String(QStringView value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  JsonWriter& Integer(std::int64_t value);
  // A number given as its JSON text, written unchanged (the caller vouches for its form).
  JsonWriter& RawNumber(QStringView text);
  // A decimal in its invariant text, every stored digit kept ("1.50" stays "1.50").
  JsonWriter& Number(const Decimal& value);

  // Key and value in one call, for the common case inside an object.
  JsonWriter& Member(QStringView name, QStringView value) { return Key(name).String(value); }
  // A member written as null when its value is absent (for a QString: a null one).
  JsonWriter& MemberOrNull(QStringView name, const QString& value);
  JsonWriter& MemberOrNull(QStringView name, const std::optional<QString>& value);
  JsonWriter& NumberOrNull(QStringView name, const std::optional<Decimal>& value);

  // True once one complete value has been written at the top level.
  bool IsComplete() const { return complete_; }
  // The document written so far, UTF-8 (ASCII in fact). Throws InvalidStateError while it
  // is incomplete.
  QByteArray ToUtf8() const;

  // A string literal with its quotation marks, escaped as above.
  static QByteArray Quote(QStringView value);

 private:
  struct Level {
    bool is_object = false;
    bool has_items = false;
  };
  void BeforeValue();
  void Scalar(const QByteArray& text);
  void Begin(char open, bool is_object);
  void End(char close, bool is_object);
  void NewLine(int depth);

  Style style_;
  int max_depth_;
  std::vector<Level> levels_;
  bool expecting_value_ = false;  // a key was written and waits for its value
  bool complete_ = false;
  QByteArray out_;
};

}  // namespace quintavel
