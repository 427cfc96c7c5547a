#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace quintavel {

// The stored form of the automation rules in the journal-folder configuration file. Names of
// fields, operators and action types are kept as the text the file holds; the rules repository
// turns them into the domain values. Every text may be missing from a hand-edited file, so each is
// optional here and an absent one is left out when written.

struct ConditionDto {
  std::optional<QString> Field{};
  std::optional<QString> Op{};
  std::optional<QString> Value{};
  std::optional<QString> Value2{};

  bool operator==(const ConditionDto&) const = default;
  QString ToString() const;
};

struct ConditionGroupDto {
  bool MatchAll = false;
  std::optional<std::vector<ConditionDto>> Conditions{};
  // Absent when the group has no subgroups (the key is then left out of the file).
  std::optional<std::vector<ConditionGroupDto>> Groups{};

  bool operator==(const ConditionGroupDto&) const = default;
  QString ToString() const;
};

struct ActionDto {
  std::optional<QString> Type{};
  std::optional<QString> Value{};

  bool operator==(const ActionDto&) const = default;
  QString ToString() const;
};

struct RuleDto {
  std::optional<QString> Name{};
  std::optional<ConditionGroupDto> Conditions{};
  std::optional<std::vector<ActionDto>> Actions{};

  bool operator==(const RuleDto&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
