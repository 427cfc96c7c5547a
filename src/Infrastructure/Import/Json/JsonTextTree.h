#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <utility>
#include <vector>

#include "Common/Exceptions.h"

namespace quintavel {

// A JSON value in a tree in which numbers keep the text they were written with, so an amount is
// read exactly, never through floating point.
struct JsonTextNode {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  QString text;  // a number's text or a string's value
  bool flag = false;
  std::vector<JsonTextNode> items;
  std::vector<std::pair<QString, JsonTextNode>> members;

  // The member of that exact name (the last one when repeated), or nullptr.
  const JsonTextNode* Member(QStringView name) const;
  bool IsNull() const { return kind == Kind::Null; }
};

// Why a text is not a JSON document: the parser's message, or nesting beyond the limit.
class JsonTextTreeException : public Exception {
 public:
  JsonTextTreeException(QString message, bool too_deep)
      : Exception(std::move(message)), too_deep_(too_deep) {}
  bool TooDeep() const noexcept { return too_deep_; }

 private:
  bool too_deep_;
};

// Reads strict JSON (no comments, no trailing commas) with at most `max_depth` containers one
// inside another. Throws JsonTextTreeException.
JsonTextNode ParseJsonTextTree(QByteArrayView utf8, std::size_t max_depth = 64);

}  // namespace quintavel
