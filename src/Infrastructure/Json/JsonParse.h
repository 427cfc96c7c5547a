#pragma once

#include <QByteArrayView>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "Common/JsonWriter.h"

namespace quintavel::json {

// How deeply the JSON we read may nest: far beyond any document we read or write, and short of
// what would exhaust memory building a hostile one.
inline constexpr int kMaxDepth = 64;

// `bytes` as one JSON document (comments are not JSON), as `Json` (nlohmann::ordered_json keeps
// the members in their order). A document nested deeper than `max_depth` throws JsonError
// with `too_deep`, its %1 the limit; text that is not JSON throws nlohmann::json::exception,
// which each reader words in its own way.
template <class Json = nlohmann::json>
Json ParseWithDepthLimit(QByteArrayView bytes, int max_depth, const QString& too_deep) {
  const auto limit_depth = [max_depth, &too_deep](int depth, typename Json::parse_event_t event,
                                                  Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= max_depth) {
      throw JsonError(too_deep.arg(max_depth));
    }
    return true;
  };
  return Json::parse(bytes.begin(), bytes.end(), limit_depth, /*allow_exceptions=*/true,
                     /*ignore_comments=*/false);
}

// `bytes` as one JSON document; nothing when it is not JSON or nests deeper than kMaxDepth.
std::optional<nlohmann::json> TryParse(QByteArrayView bytes);

}  // namespace quintavel::json
