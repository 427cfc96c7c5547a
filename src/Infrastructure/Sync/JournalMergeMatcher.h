#pragma once

#include <vector>

#include "Infrastructure/Sync/JournalMergeUnits.h"

namespace quintavel::journal_merge {

// How one side's units pair with the ancestor's.
struct Matching {
  std::vector<int> of_ancestor;  // ancestor unit -> side unit, -1 when the side deleted it
  std::vector<int> of_side;      // side unit -> ancestor unit, -1 when the side added it
  std::vector<char> in_place;    // side unit left unchanged where it stood
  // Side unit -> the ancestor position of its file it stands before.
  std::vector<int> side_gap;
  std::vector<int> ancestor_gap;  // the same for the ancestor units the side did not keep
  // Side unit paired by one key that names no payee (date and accounts, amount and accounts, the
  // amount alone): as likely another record on the same day or of the same sum.
  std::vector<char> weak;
};

// Pairs each unit of `side` with the ancestor's by identity: first where they stand unchanged,
// then by the same text elsewhere, by import tag, by budget allocation, by likeness, by keys that
// only one record on each side holds; declarations by their account, other text by place.
Matching MatchSide(const Version& ancestor, FactsCache& ancestor_facts, const Version& side,
                   FactsCache& side_facts);

}  // namespace quintavel::journal_merge
