#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace quintavel::webjson {

// Reading the JSON answers of the forges and Dropbox: member names match exactly, members a
// record does not list are skipped, a missing (or null) member leaves its field empty, and a
// member of the wrong type fails the whole reading with a JsonError that names it.

using Json = nlohmann::json;

inline constexpr int kMaxDepth = 64;

// The whole body as JSON. Throws JsonError for text that is not JSON or nests deeper than
// kMaxDepth.
Json Parse(QByteArrayView bytes);

// Throws JsonError unless `value` is an object.
void RequireObject(const Json& value, const QString& path);

std::optional<QString> Text(const Json& object, const char* name, const QString& path);
std::optional<std::int32_t> Int32(const Json& object, const char* name, const QString& path);
std::optional<std::int64_t> Int64(const Json& object, const char* name, const QString& path);
std::optional<bool> Bool(const Json& object, const char* name, const QString& path);
// The member when it is an array; nothing when it is absent or null.
const Json* Array(const Json& object, const char* name, const QString& path);

// `path` followed by the member or element.
QString At(const QString& path, const char* name);
QString At(const QString& path, std::size_t index);

}  // namespace quintavel::webjson
