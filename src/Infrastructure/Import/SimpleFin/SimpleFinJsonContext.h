#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace quintavel {

// The bridge's answer to an accounts request, as sent. Absent members keep the defaults below.
struct SimpleFinOrgDto {
  std::optional<QString> Name{};
};

struct SimpleFinTransactionDto {
  std::optional<QString> Id{};
  // Seconds since 1970-01-01T00:00:00Z; 0 when absent.
  std::int64_t Posted = 0;
  std::optional<QString> Amount{};
  std::optional<QString> Description{};
  std::optional<QString> Payee{};
  std::optional<bool> Pending{};
};

struct SimpleFinAccountDto {
  std::optional<QString> Id{};
  std::optional<QString> Name{};
  std::optional<SimpleFinOrgDto> Org{};
  std::optional<QString> Balance{};
  std::optional<QString> Currency{};
  std::vector<SimpleFinTransactionDto> Transactions{};
};

struct SimpleFinAccountSetResponse {
  // A null entry stands as an empty text.
  std::vector<QString> Errors{};
  std::vector<SimpleFinAccountDto> Accounts{};
};

// Reads the bridge's JSON: plain RFC 8259 (no comments, no trailing commas), member names matched
// exactly, unknown members ignored, at most 64 levels of nesting. Types are strict: a number where
// a text is read, or a text, fraction or null for "posted", makes the whole document unreadable.
class SimpleFinJsonContext {
 public:
  static constexpr int kMaxDepth = 64;

  // The response, or nothing for the document null. Throws JsonError for anything unreadable.
  static std::optional<SimpleFinAccountSetResponse> Deserialize(QByteArrayView bytes);
};

}  // namespace quintavel
