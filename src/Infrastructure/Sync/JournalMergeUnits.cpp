// The journal merge's reading of each version into units and of each record into its facts.
#include "Infrastructure/Sync/JournalMergeUnits.h"

#include <variant>

#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Sync/ConflictAnalysisService.h"

namespace quintavel::journal_merge {

namespace {

// Cuts one file's text into units and adds them to `version`. The units go into one list shared by
// all files, while `by_file[file]` holds their indexes in file order, so `by_file` must already
// have an entry for `file`.
void AppendUnits(const std::optional<QString>& text, int file, Version& version) {
  std::vector<int>& mine = version.by_file[static_cast<std::size_t>(file)];
  const auto push = [&](UnitKind kind, QString unit_text, bool opens) {
    // The index is taken before the unit is added, so it equals the slot the unit is about to
    // fill. The unit's own place is then the new size of `mine` less one; swapping the two pushes
    // breaks both numbers.
    mine.push_back(static_cast<int>(version.units.size()));
    version.units.push_back(
        Unit{kind, std::move(unit_text), opens, file, static_cast<int>(mine.size()) - 1});
  };
  // A unit starts at every line that is not indented: a dated one starts a record, an `account`
  // line a declaration, any other a run of other lines; indented lines belong to the unit above.
  // Records are not always kept apart by blank lines, so a block may hold several.
  for (const QString& block : ConflictAnalysisService::SplitIntoBlocks(text)) {
    // True only for the first unit of a block; `flush` clears it, so a second record directly
    // below the first is known to have no blank line before it.
    bool opens = true;
    UnitKind kind = UnitKind::Text;
    QStringList lines;
    const auto flush = [&] {
      if (lines.isEmpty()) return;
      push(kind, lines.join(u'\n'), opens);
      opens = false;
      lines.clear();
    };
    for (const QString& line : block.split(u'\n')) {
      // Indented lines join whatever is being gathered, so postings stay with their record. At the
      // top of a block they start a text unit.
      if (IsIndented(line)) {
        lines.append(line);
        continue;
      }
      const UnitKind starts = IsRecordBlock(line)       ? UnitKind::Record
                              : IsDeclarationLine(line) ? UnitKind::Declaration
                                                        : UnitKind::Text;
      // Only text following text carries on the open unit. Two comment lines in a row make one
      // unit, but a comment line after a record, or a record after a record, closes what came
      // before.
      if (starts != UnitKind::Text || kind != UnitKind::Text) flush();
      kind = starts;
      lines.append(line);
    }
    flush();
  }
}

}  // namespace

// `side` picks which version of each file is read, so the same cutting serves them all.
// `by_file[f]` lines up with `files[f]`.
Version ReadSide(const std::vector<JournalFileVersions>& files,
                 std::optional<QString> ConflictFileContent::*side) {
  Version version;
  version.by_file.resize(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) {
    AppendUnits(files[f].Content.*side, static_cast<int>(f), version);
  }
  return version;
}

bool IsDeclarationLine(const QString& line) {
  return line.startsWith(QLatin1String("account ")) || line.startsWith(QLatin1String("account\t"));
}

bool IsRecordBlock(const QString& block) { return !block.isEmpty() && block.at(0).isDigit(); }

bool IsIndented(const QString& line) {
  return !line.isEmpty() && (line.at(0) == u' ' || line.at(0) == u'\t');
}

// The token runs to the first whitespace, a line break included; text without whitespace is
// returned whole.
QString DateToken(const QString& text) {
  qsizetype end = 0;
  while (end < text.size() && !text.at(end).isSpace()) ++end;
  return text.left(end);
}

QString WithDate(const QString& text, const QString& date) {
  return date + text.mid(DateToken(text).size());
}

// Identical texts give false, because the dates must differ while everything after them matches
// exactly.
bool OnlyDateChanged(const QString& original, const QString& changed) {
  const QString before = DateToken(original);
  const QString after = DateToken(changed);
  return before != after &&
         QStringView(original).mid(before.size()) == QStringView(changed).mid(after.size());
}

// Expects text that starts with an `account` line: the 8 characters dropped are the word and the
// space or tab after it. "account Assets:My Bank  ; main" gives "Assets:My Bank", as a single
// space belongs to the name and two end it.
QString DeclaredAccount(const QString& text) {
  QString line = text.section(u'\n', 0, 0).mid(8);
  for (const QString& end : {QStringLiteral("  "), QStringLiteral("\t"), QStringLiteral(";")}) {
    const qsizetype at = line.indexOf(end);
    if (at >= 0) line.truncate(at);
  }
  return line.trimmed();
}

QString BareAccount(QString account) {
  if (account.startsWith(u'[') || account.startsWith(u'(')) account.remove(0, 1);
  if (account.endsWith(u']') || account.endsWith(u')')) account.chop(1);
  return account;
}

// The header and rest come straight from the text, so they are filled even when the parser yields
// no record; the other facts then keep their defaults.
RecordFacts ReadFacts(const QString& text) {
  RecordFacts facts;
  facts.header = text.section(u'\n', 0, 0);
  facts.rest = text.mid(DateToken(text).size());
  const QByteArray bytes = (text + u'\n').toUtf8();
  JournalParser::Parse(bytes, QStringLiteral("conflict.journal"), [&facts](ParseResult&& result) {
    const auto* parsed = std::get_if<RecordParseResult>(&result);
    if (!parsed) return true;
    const Record& record = parsed->Record;
    facts.date = record.Date;
    const QString memo = record.Memo() ? *record.Memo() : QString();
    if (!record.Payee.isEmpty() || !memo.isEmpty()) facts.description = record.Payee + u'|' + memo;
    QStringList accounts;
    QStringList envelopes;
    bool all_virtual = true;
    for (const Posting& posting : *record.Postings) {
      ++facts.postings;
      const QString account = posting.Account.ToString();
      accounts.append(account);
      // The first amount that gives text is kept; later postings do not replace it.
      if (facts.amount.isEmpty() && posting.Amount) facts.amount = posting.Amount->ToHledger();
      if (posting.ImportTag() && !posting.ImportTag()->isEmpty()) {
        facts.import_tags.append(*posting.ImportTag());
      }
      if (!posting.IsVirtual()) all_virtual = false;
      const QString bare = BareAccount(account);
      if (bare.startsWith(QLatin1String("Budget:"), Qt::CaseInsensitive)) {
        envelopes.append(bare.toCaseFolded());
      }
    }
    facts.accounts = accounts.join(u'|');
    // An allocation needs every posting virtual and at least one under "Budget:". Sorting and
    // removing duplicates make the key independent of posting order: March 2024 postings to
    // [Budget:Rent] and [Budget:Food] give "2024-03|budget:food|budget:rent".
    if (all_virtual && !envelopes.isEmpty()) {
      envelopes.sort();
      envelopes.removeDuplicates();
      facts.allocation =
          record.Date.toString(QStringLiteral("yyyy-MM")) + u'|' + envelopes.join(u'|');
    }
    return false;
  });
  return facts;
}

// With tags on one side only, the amounts decide; with none on either, nothing speaks against a
// match. With tags on both, a single shared tag is enough to make them the same row.
bool DifferentBankRows(const RecordFacts& one, const RecordFacts& other) {
  if (one.import_tags.isEmpty() != other.import_tags.isEmpty()) return one.amount != other.amount;
  if (one.import_tags.isEmpty()) return false;
  for (const QString& tag : one.import_tags) {
    if (other.import_tags.contains(tag)) return false;
  }
  return true;
}

}  // namespace quintavel::journal_merge
