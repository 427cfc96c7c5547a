#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "Application/ValueObjects/ParsedBlock.h"

namespace quintavel {

// How the two sides changed a block that both of them touched.
enum class ConflictHunkType {
  // Both sides changed the block: ancestor, ours and theirs texts present.
  EditEdit = 0,
  // Ours deleted the block, theirs changed it: no ours text.
  DeleteEdit = 1,
  // Ours changed the block, theirs deleted it: no theirs text.
  EditDelete = 2,
  // Both sides added a block at the same place: no ancestor text.
  AddAdd = 3,
};

QString ToText(ConflictHunkType type);

// One block that both sides changed, for the user to decide.
struct ConflictHunk {
  // The hunk's position in its file's list of hunks.
  std::int32_t Index = 0;
  ConflictHunkType Type = ConflictHunkType::EditEdit;
  // The block's raw text in each version; absent where the version has no such block.
  std::optional<QString> AncestorText;
  std::optional<QString> OursText;
  std::optional<QString> TheirsText;
  std::optional<ParsedBlock> OursParsed;
  std::optional<ParsedBlock> TheirsParsed;

  bool operator==(const ConflictHunk&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
