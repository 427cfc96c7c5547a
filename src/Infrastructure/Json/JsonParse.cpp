#include "Infrastructure/Json/JsonParse.h"

namespace quintavel::json {

std::optional<nlohmann::json> TryParse(QByteArrayView bytes) {
  try {
    return ParseWithDepthLimit(bytes, kMaxDepth, QStringLiteral("nested deeper than %1 levels"));
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  } catch (const JsonError&) {
    return std::nullopt;
  }
}

}  // namespace quintavel::json
