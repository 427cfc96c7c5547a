// The lines of a journal that are not transactions: includes, account, price and commodity
// directives, and what is reported as not read.

#include <optional>
#include <utility>

#include "Infrastructure/Parsing/JournalFileParser.h"
#include "Infrastructure/Parsing/JournalText.h"

namespace quintavel::journal_parsing {

void FileParser::Skip(QString reason, QStringView line) {
  Emit(SkippedParseResult{std::move(reason), file_, line_number_, line.toString()});
}

void FileParser::ReadInclude(QStringView line) {
  // "include", white space, then at least one more character.
  const qsizetype after = MatchKeyword(line, u"include");
  if (after < 0 || after >= line.size()) return;
  Emit(IncludeParseResult{line.sliced(after).trimmed().toString(), offset_});
  // What the included file declared holds for the lines after the include.
  if (marks_after_includes_) {
    const auto found = marks_after_includes_->find(offset_);
    if (found != marks_after_includes_->end()) marks_ = found->second;
  }
}

void FileParser::ReadAccount(QStringView line) {
  const qsizetype after = MatchKeyword(line, u"account");
  if (after < 0 || after >= line.size() || line[after] == u';') return;
  const qsizetype semicolon = line.indexOf(u';', after);
  const QStringView name =
      (semicolon < 0 ? line.sliced(after) : line.sliced(after, semicolon - after));
  Account account;
  account.Path = AccountPath(name.trimmed().toString());
  account.DeclaredType =
      JournalParser::ParseTypeTag(semicolon < 0 ? QStringView() : line.sliced(semicolon + 1));
  Emit(AccountParseResult{std::move(account)});
}

void FileParser::ReadPrice(QStringView line) {
  // "P", white space, date, white space, commodity, white space, amount.
  if (line.size() < 2 || !line[1].isSpace()) return;
  qsizetype i = SkipSpace(line, 1);
  const qsizetype date_length = DateLength(line.sliced(i));
  if (date_length == 0) return;
  const std::optional<QDate> date = ReadDate(line.sliced(i, date_length));
  if (!date) return;
  i += date_length;
  if (i >= line.size() || !line[i].isSpace()) return;
  i = SkipSpace(line, i);
  const qsizetype from_start = i;
  while (i < line.size() && !line[i].isSpace()) ++i;
  if (i == from_start || i >= line.size()) return;
  const QStringView from = line.sliced(from_start, i - from_start);
  const QStringView amount_text = line.sliced(i).trimmed();
  if (amount_text.isEmpty()) return;
  const std::optional<Money> rate = ReadMoney(amount_text, marks_);
  if (!rate || rate->Commodity.Symbol.isEmpty()) return;
  Emit(PriceParseResult{Price{*date, from.toString(), rate->Commodity.Symbol, rate->Amount}});
}

void FileParser::ReadCommodity(QStringView line) {
  const qsizetype after = MatchKeyword(line, u"commodity");
  if (after < 0) return;
  const QStringView text = line.sliced(after).trimmed();
  if (text.isEmpty()) return;
  // The directive's number form sets how this commodity's amounts read for the rest of the
  // file: "commodity 1.000,00 EUR" makes "," EUR's decimal mark.
  const std::optional<QChar> mark = DeclaredDecimalMark(text);
  const std::optional<Money> sample = mark ? Money::TryParse(text, *mark) : Money::TryParse(text);
  QString commodity = text.toString();
  int precision = JournalParser::CountDecimals(text);
  if (sample && !sample->Commodity.Symbol.isEmpty()) {
    commodity = sample->Commodity.Symbol;
    if (mark) {
      marks_.insert(commodity, *mark);
      if (*mark == u',') precision = sample->Amount.Scale();
    }
  }
  Emit(CommodityParseResult{std::move(commodity), precision,
                            sample && !sample->Commodity.Symbol.isEmpty() ? mark : std::nullopt});
}

}  // namespace quintavel::journal_parsing
