#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Application/ValueObjects/ConflictFileContent.h"
#include "Application/ValueObjects/FileConflictAnalysis.h"

namespace quintavel {

// One journal file's three versions in a merge of several files.
struct JournalFileVersions {
  QString RelativePath;
  ConflictFileContent Content;
};

// The record-by-record merge of the journal files a sync merge touches, taken together so that a
// record one side moved into another file (re-dated into another year) is still the same record.
//
// Each version is cut into units at every line that is not indented: a record (a dated line and
// its postings; records are not always kept apart by blank lines), an `account` declaration, or
// a run of other lines (comments, directives). Units are paired with the ancestor's by identity:
// first where they stand unchanged, then by the same text elsewhere, by import tag, by the month
// and envelope of a budget allocation, by the closest record of the same date and payee or
// amount (or the same text apart from its date: a re-dated record), then by any two of date,
// payee, amount and accounts (or the amount alone) where only one record on each side is left
// with them; declarations by their account, other text by place as a line merge would. Then
// each ancestor unit takes the one side's change; two edits of different lines of one record are
// both kept; both sides changing it differently, or one deleting what the other changed, is a
// hunk. Units added on either side are kept once, and two additions that are versions of one
// thing (one bank row, one envelope's month, one account) are a hunk.
class JournalMerge {
 public:
  // One analysis per file, in the order given; hunk indices count per file.
  static std::vector<FileConflictAnalysis> Analyze(const std::vector<JournalFileVersions>& files);

  // After the user's choices: a declaration the merge dropped (an account one side renamed or
  // removed while the other side still posted to it, or the rename the user did not keep) is put
  // back at the end of its file when a merged record still posts to that account, so that no
  // record is left on an undeclared account. `merged` holds the resolved text of each file (none
  // for a file that is gone), in the order of `files`.
  static void KeepPostedAccountsDeclared(const std::vector<JournalFileVersions>& files,
                                         std::vector<std::optional<QString>>& merged);
};

}  // namespace quintavel
