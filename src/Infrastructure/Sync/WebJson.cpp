#include "Infrastructure/Sync/WebJson.h"

#include <limits>

#include "Common/JsonWriter.h"
#include "Infrastructure/Json/JsonParse.h"

namespace quintavel::webjson {

namespace {

[[noreturn]] void Fail(const QString& path, QStringView expected) {
  throw JsonError(QStringLiteral("The JSON value at %1 is not %2.").arg(path, expected));
}

const Json* Member(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

QString At(const QString& path, const char* name) { return path + u'.' + QString::fromUtf8(name); }

QString At(const QString& path, std::size_t index) {
  return path + u'[' + QString::number(index) + u']';
}

Json Parse(QByteArrayView bytes) {
  try {
    return json::ParseWithDepthLimit<Json>(
        bytes, kMaxDepth,
        QStringLiteral("The document is nested deeper than the maximum of %1 levels."));
  } catch (const Json::exception& error) {
    throw JsonError(QStringLiteral("The response is not valid JSON: ") +
                    QString::fromUtf8(error.what()));
  }
}

void RequireObject(const Json& value, const QString& path) {
  if (!value.is_object()) Fail(path, u"an object");
}

std::optional<QString> Text(const Json& object, const char* name, const QString& path) {
  const Json* value = Member(object, name);
  if (!value) return std::nullopt;
  if (!value->is_string()) Fail(At(path, name), u"a string");
  return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<std::int64_t> Int64(const Json& object, const char* name, const QString& path) {
  const Json* value = Member(object, name);
  if (!value) return std::nullopt;
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    return value->get<std::int64_t>();
  }
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() <=
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(value->get<std::uint64_t>());
  }
  Fail(At(path, name), u"a whole number in the range of a 64-bit integer");
}

std::optional<std::int32_t> Int32(const Json& object, const char* name, const QString& path) {
  const Json* value = Member(object, name);
  if (!value) return std::nullopt;
  if (value->is_number_integer()) {
    const bool fits =
        value->is_number_unsigned()
            ? value->get<std::uint64_t>() <=
                  static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
            : value->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                  value->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (fits) return static_cast<std::int32_t>(value->get<std::int64_t>());
  }
  Fail(At(path, name), u"a whole number in the range of a 32-bit integer");
}

std::optional<bool> Bool(const Json& object, const char* name, const QString& path) {
  const Json* value = Member(object, name);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) Fail(At(path, name), u"true or false");
  return value->get<bool>();
}

const Json* Array(const Json& object, const char* name, const QString& path) {
  const Json* value = Member(object, name);
  if (!value) return nullptr;
  if (!value->is_array()) Fail(At(path, name), u"an array");
  return value;
}

}  // namespace quintavel::webjson
