#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "Common/Exceptions.h"

namespace quintavel {

struct JsonTextMember;

// A JSON value in a tree in which numbers keep the text they were written with, so an amount is
// read exactly, never through floating point.
struct JsonTextNode {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  QString text;  // a number's text or a string's value
  bool flag = false;
  std::vector<JsonTextNode> items;
  // A vector of a type declared only (a std::pair would need the node complete here).
  std::vector<JsonTextMember> members;

  // The member of that exact name (the last one when repeated), or nullptr.
  const JsonTextNode* Member(QStringView name) const;
  bool IsNull() const { return kind == Kind::Null; }
};

// One member of an object: its name and value, read as a pair's are.
struct JsonTextMember {
  JsonTextMember(QString name, JsonTextNode value)
      : first(std::move(name)), second(std::move(value)) {}
  QString first;
  JsonTextNode second;
};

// Why a text is not a JSON document: the parser's message (with the byte it stopped at, when it
// names one), or nesting beyond the limit.
class JsonTextTreeException : public Exception {
 public:
  JsonTextTreeException(QString message, bool too_deep,
                        std::optional<std::size_t> byte_position = std::nullopt)
      : Exception(std::move(message)), too_deep_(too_deep), byte_position_(byte_position) {}
  bool TooDeep() const noexcept { return too_deep_; }
  std::optional<std::size_t> BytePosition() const noexcept { return byte_position_; }

 private:
  bool too_deep_;
  std::optional<std::size_t> byte_position_;
};

// What reading a JSON text hands over, in the order of the text. A reader that fills its own
// structures in one pass (no tree) is one of these; what a handler throws passes through.
class JsonTextHandler {
 public:
  virtual ~JsonTextHandler() = default;
  // A value that is not a container: Null, Bool (`flag`), Number (its text) or String (`text`).
  virtual void Scalar(JsonTextNode::Kind kind, const QString& text, bool flag) = 0;
  // The name of the next member of the innermost open object.
  virtual void Key(const QString& name) = 0;
  virtual void Open(bool object) = 0;
  virtual void Close() = 0;
};

// Reads strict JSON (no comments, no trailing commas) with at most `max_depth` containers one
// inside another, event by event into `handler`. Numbers arrive as text: an integer as its
// decimal digits, any other number as written. Throws JsonTextTreeException.
void ReadJsonText(QByteArrayView utf8, JsonTextHandler& handler, std::size_t max_depth = 64);

// The same reading as a tree. Throws JsonTextTreeException.
JsonTextNode ParseJsonTextTree(QByteArrayView utf8, std::size_t max_depth = 64);

}  // namespace quintavel
