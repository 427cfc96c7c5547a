#include "Common/JsonWriter.h"

#include "Common/Decimal.h"

namespace quintavel {

namespace {

void AppendEscaped(QByteArray& out, QStringView value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.append('"');
  for (const QChar ch : value) {
    const char16_t unit = ch.unicode();
    switch (unit) {
      case u'\\':
        out.append("\\\\");
        continue;
      case u'\n':
        out.append("\\n");
        continue;
      case u'\r':
        out.append("\\r");
        continue;
      case u'\t':
        out.append("\\t");
        continue;
      case u'\b':
        out.append("\\b");
        continue;
      case u'\f':
        out.append("\\f");
        continue;
      case u'"':
      case u'&':
      case u'\'':
      case u'+':
      case u'<':
      case u'>':
      case u'`':
        break;  // unsafe in HTML: escaped below
      default:
        if (unit >= 0x20 && unit <= 0x7E) {
          out.append(static_cast<char>(unit));
          continue;
        }
    }
    const char escape[] = {'\\',
                           'u',
                           kHex[(unit >> 12) & 0xF],
                           kHex[(unit >> 8) & 0xF],
                           kHex[(unit >> 4) & 0xF],
                           kHex[unit & 0xF]};
    out.append(escape, sizeof escape);
  }
  out.append('"');
}

}  // namespace

JsonWriter::JsonWriter(Style style, int max_depth) : style_(style), max_depth_(max_depth) {}

QByteArray JsonWriter::Quote(QStringView value) {
  QByteArray out;
  out.reserve(value.size() + 2);
  AppendEscaped(out, value);
  return out;
}

void JsonWriter::NewLine(int depth) {
  if (style_ != Style::Indented) return;
  out_.append('\n');
  out_.append(QByteArray(depth * 2, ' '));
}

void JsonWriter::BeforeValue() {
  if (complete_) {
    throw InvalidStateError(QStringLiteral("The JSON document is already complete."));
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (level.is_object) {
    if (!expecting_value_) {
      throw InvalidStateError(QStringLiteral("A value inside an object needs a key."));
    }
    expecting_value_ = false;
    return;
  }
  if (level.has_items) out_.append(',');
  level.has_items = true;
  NewLine(static_cast<int>(levels_.size()));
}

void JsonWriter::Begin(char open, bool is_object) {
  if (static_cast<int>(levels_.size()) >= max_depth_) {
    throw JsonError(
        QStringLiteral("The maximum nesting depth of %1 was exceeded.").arg(max_depth_));
  }
  BeforeValue();
  out_.append(open);
  levels_.push_back(Level{is_object, false});
}

void JsonWriter::End(char close, bool is_object) {
  if (levels_.empty() || levels_.back().is_object != is_object || expecting_value_) {
    throw InvalidStateError(
        QStringLiteral("No open %1 to end.").arg(is_object ? u"object" : u"array"));
  }
  const bool has_items = levels_.back().has_items;
  levels_.pop_back();
  if (has_items) NewLine(static_cast<int>(levels_.size()));
  out_.append(close);
  if (levels_.empty()) complete_ = true;
}

JsonWriter& JsonWriter::BeginObject() {
  Begin('{', true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  End('}', true);
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  Begin('[', false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  End(']', false);
  return *this;
}

JsonWriter& JsonWriter::Key(QStringView name) {
  if (levels_.empty() || !levels_.back().is_object || expecting_value_) {
    throw InvalidStateError(QStringLiteral("A key belongs directly inside an object."));
  }
  Level& level = levels_.back();
  if (level.has_items) out_.append(',');
  level.has_items = true;
  NewLine(static_cast<int>(levels_.size()));
  AppendEscaped(out_, name);
  out_.append(style_ == Style::Indented ? ": " : ":");
  expecting_value_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(QStringView value) {
  BeforeValue();
  AppendEscaped(out_, value);
  if (levels_.empty()) complete_ = true;
  return *this;
}

void JsonWriter::Scalar(const QByteArray& text) {
  BeforeValue();
  out_.append(text);
  if (levels_.empty()) complete_ = true;
}

JsonWriter& JsonWriter::Bool(bool value) {
  Scalar(value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Scalar(QByteArrayLiteral("null"));
  return *this;
}

JsonWriter& JsonWriter::MemberOrNull(QStringView name, const QString& value) {
  Key(name);
  return value.isNull() ? Null() : String(value);
}

JsonWriter& JsonWriter::MemberOrNull(QStringView name, const std::optional<QString>& value) {
  Key(name);
  return value ? String(*value) : Null();
}

JsonWriter& JsonWriter::NumberOrNull(QStringView name, const std::optional<Decimal>& value) {
  Key(name);
  return value ? Number(*value) : Null();
}

JsonWriter& JsonWriter::Integer(std::int64_t value) {
  Scalar(QByteArray::number(static_cast<qlonglong>(value)));
  return *this;
}

JsonWriter& JsonWriter::RawNumber(QStringView text) {
  Scalar(text.toLatin1());
  return *this;
}

JsonWriter& JsonWriter::Number(const Decimal& value) { return RawNumber(value.ToString()); }

QByteArray JsonWriter::ToUtf8() const {
  if (!complete_) {
    throw InvalidStateError(QStringLiteral("The JSON document is not complete."));
  }
  return out_;
}

}  // namespace quintavel
