#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Application/ValueObjects/ConflictFileContent.h"
#include "Infrastructure/Sync/JournalMerge.h"

// The journal merge's reading of each version: its files cut into units, and the facts of a
// record unit that tell one record from another when its text changed.
namespace quintavel::journal_merge {

enum class UnitKind { Record, Declaration, Text };

// A piece of one version of one file: a record block, one `account` declaration (with its
// indented lines), or a run of other lines.
struct Unit {
  UnitKind kind = UnitKind::Text;
  QString text;
  // A blank line (or the start of the file) comes before it.
  bool opens_block = true;
  int file = 0;
  // Its place among the units of its file in its version.
  int index = 0;
};

// One version of every file, cut into units.
struct Version {
  std::vector<Unit> units;
  std::vector<std::vector<int>> by_file;
};

// One side of every file, cut into units.
Version ReadSide(const std::vector<JournalFileVersions>& files,
                 std::optional<QString> ConflictFileContent::*side);

bool IsDeclarationLine(const QString& line);
// A transaction's header starts with its date.
bool IsRecordBlock(const QString& block);
bool IsIndented(const QString& line);

QString DateToken(const QString& text);
// The text with its leading date replaced.
QString WithDate(const QString& text, const QString& date);
// `changed` is `original` with only its date changed.
bool OnlyDateChanged(const QString& original, const QString& changed);

QString DeclaredAccount(const QString& text);
QString BareAccount(QString account);

// What tells one record from another when its text changed.
struct RecordFacts {
  QString header;  // the first line
  QString rest;    // the text after the date
  std::optional<QDate> date;
  QString description;  // payee and memo; empty when both are
  QString amount;       // the first amount written
  QString accounts;
  int postings = 0;
  QStringList import_tags;
  // Month and envelopes of a budget allocation; empty for any other record.
  QString allocation;
};

RecordFacts ReadFacts(const QString& text);

// Both records come from bank rows, and from different ones; or one came from a bank row with
// another amount (a record matched to a bank row keeps its amount, the match is by amount):
// never versions of one record, however alike they read.
bool DifferentBankRows(const RecordFacts& one, const RecordFacts& other);

// Facts of a version's record units, read when first asked for.
class FactsCache {
 public:
  explicit FactsCache(const Version& version) : version_(version), facts_(version.units.size()) {}
  const RecordFacts& Of(int unit) {
    std::optional<RecordFacts>& slot = facts_[static_cast<std::size_t>(unit)];
    if (!slot) slot = ReadFacts(version_.units[static_cast<std::size_t>(unit)].text);
    return *slot;
  }

 private:
  const Version& version_;
  std::vector<std::optional<RecordFacts>> facts_;
};

}  // namespace quintavel::journal_merge
