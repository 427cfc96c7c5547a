#include "Infrastructure/Import/Json/JsonMapping.h"

#include <algorithm>

#include "Infrastructure/Pricing/PricingJsonContext.h"

namespace quintavel::json_mapping {

void Misfit(const QString& path, QStringView expected) {
  throw TextFormatError(QStringLiteral("The JSON value at %1 is not %2.").arg(path, expected));
}

bool IsJsonNumber(QStringView text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  const auto digit = [&](qsizetype at) { return at < n && text[at] >= u'0' && text[at] <= u'9'; };
  if (i < n && text[i] == u'-') ++i;
  if (!digit(i)) return false;
  if (text[i] == u'0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < n && text[i] == u'.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
}

std::optional<Decimal> DecimalFromJsonText(const QString& text) {
  return PricingJsonContext::ParseJsonNumber(text);
}

std::optional<std::int64_t> Int64FromJsonText(const QString& text) {
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<std::uint64_t> UInt64FromJsonText(const QString& text) {
  bool ok = false;
  const qulonglong value = text.toULongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

Reader::Reader(std::unique_ptr<Frame> root, int max_depth) : max_depth_(max_depth) {
  frames_.push_back(std::move(root));
}

void Reader::Scalar(JsonTextNode::Kind kind, const QString& text, bool flag) {
  if (skipping_ == 0) {
    frames_.back()->Value(json_mapping::Scalar{.kind = kind, .flag = flag, .text = &text});
  }
}

void Reader::Key(const QString& name) {
  if (skipping_ == 0) frames_.back()->Key(name);
}

void Reader::Open(bool object) {
  if (skipping_ > 0) {
    ++skipping_;
    return;
  }
  std::unique_ptr<Frame> child = frames_.back()->Open(object);
  if (child) {
    frames_.push_back(std::move(child));
  } else {
    skipping_ = 1;
  }
}

void Reader::Close() {
  if (skipping_ > 0) {
    --skipping_;
  } else {
    frames_.pop_back();
  }
}

void Parse(QByteArrayView utf8, Reader& reader) {
  try {
    ReadJsonText(utf8, reader, static_cast<std::size_t>(std::max(reader.MaxDepth(), 0)));
  } catch (const JsonTextTreeException& error) {
    if (error.TooDeep()) {
      throw TextFormatError(
          QStringLiteral("The JSON text is nested deeper than %1 levels.").arg(reader.MaxDepth()));
    }
    throw TextFormatError(QStringLiteral("The text is not valid JSON: ") + error.Message());
  }
}

}  // namespace quintavel::json_mapping
