#pragma once

namespace quintavel {

// How a bank row and a journal record of the reviewed account relate.
enum class RecordMergeType {
  Matched = 0,        // they agree on amount and status
  Conflict = 1,       // paired, but the amounts differ
  OursOnly = 2,       // a journal record with no bank row
  BankOnly = 3,       // a bank row with no journal record
  StatusChanged = 4,  // paired, amounts agree, the bank's pending flag contradicts the status
};

// Which version of a reviewed row wins when the review is applied.
enum class ResolveChoice {
  Bank = 0,  // take the bank's version (the default)
  Ours = 1,  // keep the journal's version unchanged
};

}  // namespace quintavel
