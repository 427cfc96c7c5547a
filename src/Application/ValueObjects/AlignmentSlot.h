#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quintavel {

enum class AlignmentSlotKind {
  AutoResolved = 0,
  Conflict = 1,
};

QString ToText(AlignmentSlotKind kind);

// One block of a conflicting file in file order: taken automatically, or filled by the decided
// text of a hunk.
struct AlignmentSlot {
  AlignmentSlotKind Kind = AlignmentSlotKind::AutoResolved;
  // The block's text, for an AutoResolved slot.
  std::optional<QString> ResolvedText;
  // The Index of the hunk whose decided text fills a Conflict slot.
  std::optional<std::int32_t> HunkIndex;

  bool operator==(const AlignmentSlot&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
