#include "Infrastructure/Import/Json/JsonMapping.h"

#include "Infrastructure/Pricing/PricingJsonContext.h"

namespace quintavel::json_mapping {

void Misfit(const QString& path, QStringView expected) {
  throw FormatException(QStringLiteral("The JSON value at %1 is not %2.").arg(path, expected));
}

bool IsJsonNumber(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  const auto digit = [&](std::size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
  if (i < n && text[i] == '-') ++i;
  if (!digit(i)) return false;
  if (text[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < n && text[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
}

std::optional<Decimal> DecimalFromJsonText(const std::string& text) {
  return PricingJsonContext::ParseJsonNumber(QString::fromStdString(text));
}

Reader::Reader(std::unique_ptr<Frame> root, int max_depth) : max_depth_(max_depth) {
  frames_.push_back(std::move(root));
}

bool Reader::null() { return Deliver(Scalar{}); }
bool Reader::boolean(bool value) {
  return Deliver(Scalar{.kind = Scalar::Kind::Bool, .flag = value});
}
bool Reader::number_integer(number_integer_t value) {
  return Deliver(Scalar{.kind = Scalar::Kind::Integer, .integer = value});
}
bool Reader::number_unsigned(number_unsigned_t value) {
  return Deliver(Scalar{.kind = Scalar::Kind::Unsigned, .unsigned_integer = value});
}
bool Reader::number_float(number_float_t, const string_t& text) {
  return Deliver(Scalar{.kind = Scalar::Kind::Float, .text = &text});
}
bool Reader::string(string_t& value) {
  return Deliver(Scalar{.kind = Scalar::Kind::String, .text = &value});
}
bool Reader::binary(binary_t&) { return false; }
bool Reader::start_object(std::size_t) { return Start(true); }
bool Reader::start_array(std::size_t) { return Start(false); }
bool Reader::end_object() { return End(); }
bool Reader::end_array() { return End(); }
bool Reader::key(string_t& name) {
  if (skipping_ == 0) frames_.back()->Key(name);
  return true;
}
bool Reader::parse_error(std::size_t, const std::string&,
                         const nlohmann::detail::exception& error) {
  throw FormatException(QStringLiteral("The text is not valid JSON: ") +
                        QString::fromUtf8(error.what()));
}

bool Reader::Deliver(const Scalar& value) {
  if (skipping_ == 0) frames_.back()->Value(value);
  return true;
}

bool Reader::Start(bool object) {
  if (static_cast<int>(frames_.size()) - 1 + skipping_ >= max_depth_) {
    throw FormatException(
        QStringLiteral("The JSON text is nested deeper than %1 levels.").arg(max_depth_));
  }
  if (skipping_ > 0) {
    ++skipping_;
    return true;
  }
  std::unique_ptr<Frame> child = frames_.back()->Open(object);
  if (child) {
    frames_.push_back(std::move(child));
  } else {
    skipping_ = 1;
  }
  return true;
}

bool Reader::End() {
  if (skipping_ > 0) {
    --skipping_;
  } else {
    frames_.pop_back();
  }
  return true;
}

void Parse(QByteArrayView utf8, Reader& reader) {
  const char* begin = utf8.data();
  const char* end = begin + utf8.size();
  try {
    nlohmann::json::sax_parse(begin, end, &reader, nlohmann::detail::input_format_t::json,
                              /*strict=*/true, /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception& error) {
    throw FormatException(QStringLiteral("The text is not valid JSON: ") +
                          QString::fromUtf8(error.what()));
  }
}

}  // namespace quintavel::json_mapping
