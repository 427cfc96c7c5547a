/*
 * Brings a record into the form its journal text reads back as, and checks a record that was read
 * back against that form. An update passes the edited record through AsWritten first, and both
 * checks take that result as their expected side. ReadsBackAlone parses the text by itself before
 * the file is touched, while ReadsAsWritten compares postings only and is used again on the record
 * found after the write.
 */
#include "Infrastructure/Persistence/RecordRepoReadBack.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <variant>

#include "Domain/ValueObjects/HeaderText.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Parsing/ParseResult.h"

namespace quintavel::record_repo {

Record AsWritten(const Record& record, const Record* stored) {
  Record written = record;
  const bool uncleared = record.Status == ClearedStatus::Uncleared;
  written.Payee = JournalSerializer::OneLine(record.Payee);
  if (!stored || stored->Payee != written.Payee) {
    written.Payee = HeaderPayeeText(written.Payee, uncleared);
  }
  if (record.Memo()) {
    QString memo = JournalSerializer::OneLine(*record.Memo());
    // A stored record without a memo compares as an empty one, so an empty memo is left as it is.
    if (!stored || stored->Memo().value_or(QString()) != memo) memo = HeaderMemoText(memo);
    written.SetMemo(memo);
  }
  if (record.Comment()) written.SetComment(JournalSerializer::OneLine(*record.Comment()));
  // A memo without a payee is written alone after the date, where it reads back as the payee
  // (hledger reads it so too).
  if (written.Payee.trimmed().isEmpty() && written.Memo() && !written.Memo()->isEmpty()) {
    // Runs after both texts have their final form: an empty payee with the memo "Rent" becomes the
    // payee "Rent" with an empty memo.
    written.Payee = *written.Memo();
    written.SetMemo(QString());
  }
  return written;
}

bool ReadsAsWritten(const Record& read, const Record& written) {
  if (read.Postings->size() != written.Postings->size()) return false;
  for (std::size_t i = 0; i < read.Postings->size(); ++i) {
    const Posting& got = (*read.Postings)[i];
    const Posting& wanted = (*written.Postings)[i];
    // Postings are paired by position, and a difference in letter case alone is no mismatch.
    if (got.Account.ToString().compare(wanted.Account.ToString(), Qt::CaseInsensitive) != 0) {
      return false;
    }
    if (!wanted.Amount || wanted.IsInferred()) continue;
    // An amount that was written out must not come back inferred, even if the number agrees; 1.234
    // read back as 1234 fails here.
    if (!got.Amount || got.IsInferred() || got.Amount->Amount != wanted.Amount->Amount ||
        got.Amount->Commodity.Symbol != wanted.Amount->Commodity.Symbol) {
      return false;
    }
  }
  return true;
}

bool ReadsBackAlone(const QString& text, const QString& file,
                    const JournalParser::DecimalMarks& marks, const Record& written) {
  const QByteArray bytes = text.toUtf8();
  std::optional<Record> read;
  int records = 0;
  const auto take = [&](ParseResult&& result) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      read = std::move(record->Record);
      ++records;
    }
    return true;
  };
  JournalParser::ParseRegion(bytes, JournalParser::Region{0, bytes.size(), 0}, file, marks, take,
                             JournalParseOptions{.InferAmounts = true});
  // With no record parsed `read` is empty, so this also guards the dereferences below; two records
  // mean the text split.
  if (records != 1) return false;
  return read->Date == written.Date && read->Payee == written.Payee &&
         read->Memo().value_or(QString()) == written.Memo().value_or(QString()) &&
         ReadsAsWritten(*read, written);
}

QString ReadsDifferently(const QString& file) {
  return QStringLiteral(
             "Unable to save changes: in %1 the record would read with other amounts than the "
             "ones entered (a directive there changes how amounts read), so nothing was changed.")
      .arg(QFileInfo(file).fileName());
}

QString FullPath(const QString& path) {
  // Relative paths resolve against the current directory; symbolic links are not followed, so two
  // links to one file stay different.
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace quintavel::record_repo
