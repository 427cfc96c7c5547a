/*
 * Turns the text of one posting line into a Posting, working on views into the line so that
 * positions can still be measured after cutting. ParsePostingWithColumn cuts the line into status
 * mark, account, amount region and comment. It passes the region to StripBalanceAssertion and then
 * to TryParseAmount, which peels off cost and price before ReadMoney reads what is left. The
 * declared decimal marks travel through these calls, since the same digits give different values
 * under "." and ",". Text that gives no value is recorded rather than rejected, so the serializer
 * can write it back. The functions keep no state between calls.
 */
#include <algorithm>
#include <optional>
#include <utility>

#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/JournalText.h"
#include "Infrastructure/Parsing/ParseInterner.h"

// Postings and amounts: a posting line read into its account, amount, cost, price, assertion and
// comment, and the amount texts' number forms.

namespace quintavel::journal_parsing {

// Scans from the first digit to the first character that is neither a digit, "." nor ",". With ","
// as the mark, "1.234.567,89 EUR" passes, because its periods come before the comma; with "." it
// fails at the second period. A text without digits passes, so the caller still needs
// Money::TryParse to accept it.
bool ReadsWholeWith(QStringView text, QChar mark) {
  qsizetype i = 0;
  while (i < text.size() && !IsAsciiDigit(text[i])) ++i;
  const QChar group = mark == u'.' ? QChar(u',') : QChar(u'.');
  bool after_point = false;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == mark) {
      if (after_point) return false;
      after_point = true;
    } else if (c == group) {
      if (after_point) return false;
    } else if (!IsAsciiDigit(c)) {
      break;
    }
  }
  return true;
}

// The default reading comes first because it names the commodity, and the commodity decides which
// mark applies. Where a mark is declared, that first value is dropped and the text is read again
// with it.
std::optional<Money> ReadMoney(QStringView text, const JournalParser::DecimalMarks& marks) {
  std::optional<Money> money = Money::TryParse(text);
  if (marks.isEmpty()) return money;
  if (money) {
    const auto mark = marks.constFind(money->Commodity.Symbol);
    if (mark == marks.cend()) return money;
    // Checked before the second reading, so that a number that fits the declared form in part
    // gives no amount instead of a shortened one.
    if (!ReadsWholeWith(text, *mark)) return std::nullopt;
    return Money::TryParse(text, *mark);
  }
  // Unreadable in the default form ("1.234.567,89 EUR"): try the declared forms.
  for (const QChar mark : {QChar(u','), QChar(u'.')}) {
    std::optional<Money> declared = Money::TryParse(text, mark);
    if (!declared) continue;
    const auto found = marks.constFind(declared->Commodity.Symbol);
    // A reading counts when the commodity it found declares the very mark it was tried with.
    // Otherwise a text could be accepted in a form its commodity does not use.
    if (found != marks.cend() && *found == mark) {
      if (!ReadsWholeWith(text, mark)) return std::nullopt;
      return declared;
    }
  }
  return std::nullopt;
}

// "1,000" has its comma at index 1 and 5 - 1 - 1 = 3 digits after it, so it is ambiguous.
// "1,000,000" (two commas) and "1,000.00" (a period) can be read one way and are not.
bool IsAmbiguousThousands(QStringView text) {
  qsizetype start = 0;
  while (start < text.size() && !IsAsciiDigit(text[start])) {
    // A price, cost or assertion begins before any digit was met, so the digits that follow do not
    // belong to the amount.
    if (text[start] == u'@' || text[start] == u'{' || text[start] == u'=') return false;
    ++start;
  }
  qsizetype end = start;
  while (end < text.size() && (IsAsciiDigit(text[end]) || text[end] == u',' || text[end] == u'.')) {
    ++end;
  }
  const QStringView number = text.sliced(start, end - start);
  const qsizetype comma = number.indexOf(u',');
  return comma > 0 && number.count(u',') == 1 && !number.contains(u'.') &&
         number.size() - comma - 1 == 3;
}

// Later marks overwrite earlier ones: "1.000,00 EUR" first gives "." and then ",", which is
// returned. A number without a mark gives nothing, so no form is declared by it.
std::optional<QChar> DeclaredDecimalMark(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && !IsAsciiDigit(text[i])) ++i;
  std::optional<QChar> mark;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'.' || c == u',') {
      mark = c;
    } else if (!IsAsciiDigit(c)) {
      break;
    }
  }
  return mark;
}

}  // namespace quintavel::journal_parsing

namespace quintavel {

using namespace journal_parsing;

namespace {

// The column where the amount itself ends. Cost, price and assertion are left out: the writer
// aligns the amount alone and writes them after it, so counting them here would move the
// amounts right by their length every time a record is read and written again.
int AmountEndColumn(QStringView line, QStringView amount_text) {
  // `amount_text` must be a view into `line`, since OffsetIn subtracts their data pointers. For "
  // Assets:Cash  10.00 EUR @ 2 USD" the amount starts at 17 and is cut to 9 characters, which
  // gives column 26.
  qsizetype amount_only = amount_text.size();
  for (const qsizetype cut : {amount_text.indexOf(u'{'), IndexOf(amount_text, u" @", u'@')}) {
    // A cut at 0 would leave no amount to measure, so a text that begins with a brace keeps its
    // full length.
    if (cut > 0 && cut < amount_only) amount_only = cut;
  }
  return static_cast<int>(OffsetIn(line, amount_text) +
                          amount_text.first(amount_only).trimmed().size());
}

// A spelled reference to `text` when it is exactly what `amount`, read from it, writes as in the
// journal form (the symbol before the number or after it, the commodity's declared decimal
// mark); null otherwise, and the text is then kept as written.
WrittenAmountRef SpelledAmount(const Money& amount, QStringView text, std::uint64_t key,
                               const JournalParser::DecimalMarks& marks) {
  // Where a pointer is narrower than the key, a spelled text would keep too little of it.
  if constexpr (sizeof(std::uintptr_t) < sizeof(std::uint64_t)) return {};
  // Needed before the calls to front() below, which require a text that is not empty.
  if (text.isEmpty()) return {};
  const auto declared = marks.constFind(amount.Commodity.Symbol);
  const bool comma = declared != marks.cend() && *declared == u',';
  // Guessed from the first character: "10 EUR" and "-10 EUR" give After, "$10" gives Before. A
  // wrong guess does no harm, because SpellsAs then refuses and the caller stores the text itself.
  const SymbolPosition position = IsAsciiDigit(text.front()) || text.front() == u'-'
                                      ? SymbolPosition::After
                                      : SymbolPosition::Before;
  const std::optional<QChar> mark = comma ? std::optional<QChar>(u',') : std::nullopt;
  if (!amount.SpellsAs(text, position, mark)) return {};
  // What is spelled is what was read: checked in full where assertions are on.
  Q_ASSERT(amount.ToHledger(position, mark) == text);
  return WrittenAmountRef::Spelled(key, position, comma);
}

}  // namespace

JournalParser::PostingWithColumn JournalParser::ParsePostingWithColumn(QStringView line,
                                                                       const DecimalMarks& marks,
                                                                       ParseInterner* interner) {
  PostingWithColumn result;
  // Columns count from the start of `line`, so the indentation is stepped over here and not cut
  // off.
  qsizetype account_start = SkipSpace(line, 0);
  // A posting of its own cleared or pending: hledger reads the mark before the account, not as
  // part of its name.
  OutOfLine<QString> status_mark;
  if (account_start < line.size() && (line[account_start] == u'*' || line[account_start] == u'!')) {
    const qsizetype name_start = SkipSpace(line, account_start + 1);
    // A mark with nothing after it is not taken as a status; it stays where it is and becomes the
    // account text.
    if (name_start < line.size()) {
      status_mark = QString(line[account_start]);
      account_start = name_start;
    }
  }
  // Two spaces or a tab end the account, so single spaces stay in the name: "Assets:My Bank  5
  // EUR" gives "Assets:My Bank".
  const qsizetype account_end = FindSeparator(line, account_start);
  const QStringView account_text =
      line.sliced(account_start, account_end - account_start).trimmed();
  // Without an account there is no posting, and the caller gets the result with its Posting not
  // filled in.
  if (account_text.isEmpty()) return result;

  Posting posting;
  posting.SetStatusMark(std::move(status_mark));
  posting.Account =
      interner ? interner->Account(account_text) : AccountPath(account_text.toString());

  // The comment starts at the first ";" after the account that follows white space, and runs to
  // the end of the line.
  qsizetype comment_at = line.size();
  // Starts one past the separator's first character, so line[i - 1] is at least that separator and
  // a ";" straight after it counts. In "5 EUR;x" the semicolon follows a letter and starts no
  // comment.
  for (qsizetype i = account_end + 1; i < line.size(); ++i) {
    if (line[i] == u';' && line[i - 1].isSpace()) {
      comment_at = i;
      break;
    }
  }
  if (comment_at < line.size()) {
    PostingIdSplit comment = ExtractPostingId(line.sliced(comment_at + 1).trimmed());
    posting.SetComment(std::move(comment.Comment));
    posting.SetImportTag(std::move(comment.ImportTag));
  }

  const QStringView region = line.sliced(account_end, comment_at - account_end).trimmed();
  if (!region.isEmpty()) {
    // What is read below is recorded beside the text, so an unchanged posting is written back as
    // it stands and text that does not read is never dropped.
    const auto record_written = qScopeGuard([&] {
      // This body runs when the enclosing block ends, after the amount has been read below, so it
      // sees the final fields. The symbols are interned first, before the key is taken from those
      // same fields.
      if (interner) {
        if (posting.Amount)
          posting.Amount->Commodity.Symbol = interner->Commodity(posting.Amount->Commodity.Symbol);
        if (posting.Price()) {
          // Price and cost are replaced through their setters, so each is copied, changed and set
          // again.
          PostingPrice price = *posting.Price();
          price.Amount.Commodity.Symbol = interner->Commodity(price.Amount.Commodity.Symbol);
          posting.SetPrice(std::move(price));
        }
        if (posting.Cost()) {
          CostBasis cost = *posting.Cost();
          cost.Amount.Commodity.Symbol = interner->Commodity(cost.Amount.Commodity.Symbol);
          posting.SetCost(std::move(cost));
        }
      }
      // Once the commodity declares a mark, that mark settles how "1,000" reads, and no warning is
      // due.
      result.AmbiguousThousands = posting.Amount &&
                                  !marks.contains(posting.Amount->Commodity.Symbol) &&
                                  IsAmbiguousThousands(region);
      // Identifies the values as read from this text. It has to be computed before the posting is
      // handed on and can be changed.
      const std::uint64_t key =
          WrittenAmount::ReadKey(posting.Amount ? &*posting.Amount : nullptr, posting.Price(),
                                 posting.Cost(), posting.BalanceAssertion());
      // Text that hledger reads as an amount, a price or a cost but that gave none here.
      const QStringView amount_text = StripBalanceAssertion(region).Remaining;
      // "5 EUR @ abc" yields the amount 5 EUR and no price, so it counts as unread although an
      // amount was found. An assertion alone leaves `amount_text` empty and does not count.
      const bool unread = (!posting.Amount && !amount_text.isEmpty()) ||
                          (amount_text.contains(u'@') && !posting.Price()) ||
                          (amount_text.contains(u'{') && !posting.Cost());
      // The short form describes one plain amount, so it is tried when the region holds nothing
      // else. Cost, price, assertion or unread text would be lost in it.
      if (posting.Amount && !unread && !posting.Price() && !posting.Cost() &&
          !posting.BalanceAssertion()) {
        if (WrittenAmountRef spelled = SpelledAmount(*posting.Amount, region, key, marks)) {
          posting.Written = std::move(spelled);
          return;
        }
      }
      // The whole region is stored, assertion included, which is why the serializer adds no
      // assertion of its own to text it writes back.
      QExplicitlySharedDataPointer<WrittenAmount> written = WrittenAmount::Create(region);
      if (!written) return;
      written->HasAmount = posting.Amount.has_value();
      written->Key = key;
      written->Unread = unread;
      posting.Written = std::move(written);
    });
    // Goes first, because the amount readers below do not know about "=" and would meet the
    // assertion as part of the amount.
    AssertionSplit split = StripBalanceAssertion(region);
    posting.SetBalanceAssertion(std::move(split.Assertion));
    const QStringView amount_text = split.Remaining;
    if (!amount_text.isEmpty()) {
      // `amount_text` still points into `line` here, as AmountEndColumn requires.
      if (std::optional<AmountParts> parts = TryParseAmount(amount_text, marks)) {
        posting.Amount = parts->Amount;
        posting.SetPrice(std::move(parts->Price));
        posting.SetCost(std::move(parts->Cost));
        result.Column = AmountEndColumn(line, amount_text);
      } else {
        // Text that does not read as a whole: the first column that reads is the amount, the
        // rest is ignored.
        qsizetype from = 0;
        // For "abc  10 EUR" the piece "abc" gives nothing and "10 EUR" is taken. A run of three or
        // more spaces produces empty pieces, which are skipped. At the last piece `to` is the
        // size, so `from` passes the end and the loop stops.
        while (from < amount_text.size()) {
          const qsizetype to = FindSeparator(amount_text, from);
          const QStringView piece = amount_text.sliced(from, to - from).trimmed();
          if (!piece.isEmpty()) {
            if (std::optional<AmountParts> piece_parts = TryParseAmount(piece, marks)) {
              posting.Amount = piece_parts->Amount;
              posting.SetPrice(std::move(piece_parts->Price));
              posting.SetCost(std::move(piece_parts->Cost));
              result.Column = AmountEndColumn(line, piece);
              break;
            }
          }
          from = to + 1;
        }
      }
    }
  }
  // The block above has closed by now, so the scope guard has already filled in the written text.
  // Moving the posting any earlier would let the guard work on an emptied one.
  result.Posting = std::move(posting);
  return result;
}

// "10 ABC {5 USD} @ 6 USD" loses its cost first, leaving "10 ABC  @ 6 USD", then its price,
// leaving "10 ABC". A cost or price that does not read comes back empty without failing the
// amount; the caller notices the difference.
std::optional<JournalParser::AmountParts> JournalParser::TryParseAmount(QStringView text,
                                                                        const DecimalMarks& marks) {
  // Most amounts have no cost: their text is read as it stands, without a copy.
  std::optional<CostSplit> cost;
  if (text.contains(u'{')) cost = ExtractCost(text, marks);
  // The remaining text is a view into `cost` when there is one, so `cost` has to outlive the
  // reading of the amount.
  const PriceSplit price = ExtractPrice(cost ? QStringView(cost->Remaining) : text, marks);
  std::optional<Money> amount = ReadMoney(price.Remaining.trimmed(), marks);
  if (!amount) return std::nullopt;
  return AmountParts{std::move(*amount), price.Price, cost ? cost->Cost : std::nullopt};
}

// "5 USD = 100 USD" splits into "5 USD" and "= 100 USD". With "= 100 USD" alone the remaining text
// is empty, which makes it a balance assignment. An "=" inside braces belongs to the cost and is
// passed over.
JournalParser::AssertionSplit JournalParser::StripBalanceAssertion(QStringView text) {
  int depth = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'{') {
      ++depth;
    } else if (c == u'}') {
      // Held at zero so that a stray "}" cannot hide a later assertion.
      depth = std::max(0, depth - 1);
    } else if (c == u'=' && depth == 0 && (i == 0 || text[i - 1].isSpace())) {
      return AssertionSplit{text.first(i).trimmed(), text.sliced(i).trimmed().toString()};
    }
  }
  return AssertionSplit{text, std::nullopt};
}

JournalParser::CostSplit JournalParser::ExtractCost(QStringView text, const DecimalMarks& marks) {
  bool is_total = true;
  // The double braces are looked for first, since a search for "{" would also find them and take a
  // total cost for a unit cost.
  qsizetype open = text.indexOf(u"{{");
  qsizetype close = open < 0 ? -1 : text.indexOf(u"}}", open + 2);
  qsizetype marker = 2;
  if (close < 0) {
    is_total = false;
    marker = 1;
    open = text.indexOf(u'{');
    close = open < 0 ? -1 : text.indexOf(u'}', open + 1);
  }
  if (close < 0) return CostSplit{text.toString(), std::nullopt};
  // In "10 ABC {{50 USD}}" the braces open at 7 and close at 15, so 15 - 7 - 2 = 6 characters
  // remain: "50 USD".
  const QStringView inside = text.sliced(open + marker, close - open - marker);
  // The parts before and after the braces are not adjacent in the line, so joining them needs a
  // string of its own.
  QString remaining = text.first(open).toString();
  remaining += text.sliced(close + marker);
  return CostSplit{remaining.trimmed(), ParseCostInner(inside, is_total, marks)};
}

JournalParser::PriceSplit JournalParser::ExtractPrice(QStringView text, const DecimalMarks& marks) {
  bool is_total = true;
  // Both forms need a space on either side, and `marker` counts those spaces: in "10 ABC @@ 60
  // USD" the match is at 6 and the price text starts at 6 + 4 = 10.
  qsizetype at = IndexOf(text, u" @@ ", u'@');
  qsizetype marker = 4;
  if (at < 0) {
    is_total = false;
    at = IndexOf(text, u" @ ", u'@');
    marker = 3;
  }
  if (at < 0) return PriceSplit{text, std::nullopt};
  std::optional<PostingPrice> price;
  if (std::optional<Money> amount = ReadMoney(text.sliced(at + marker).trimmed(), marks)) {
    price = PostingPrice{std::move(*amount), is_total};
  }
  // The text is cut at the sign even when the price did not read, so the amount before it can
  // still be used.
  return PriceSplit{text.first(at), std::move(price)};
}

std::optional<CostBasis> JournalParser::ParseCostInner(QStringView inside, bool is_total,
                                                       const DecimalMarks& marks) {
  std::optional<QDate> acquired;
  QString amount_text;
  bool first = true;
  // The comma separates the date from the amount but may also stand inside a number. "1,234.50
  // USD, 2024-01-15" gives three pieces: the date is taken out, and "1" and "234.50 USD" are
  // joined again with their comma. If there are several dates, the last one stays.
  for (QStringView piece : inside.tokenize(u',')) {
    piece = piece.trimmed();
    while (piece.startsWith(u'=')) piece = piece.sliced(1);
    piece = piece.trimmed();
    if (piece.isEmpty()) continue;
    if (const std::optional<QDate> date = ReadDate(piece)) {
      acquired = date;
      continue;
    }
    if (!first) amount_text += u',';
    amount_text += piece;
    first = false;
  }
  std::optional<Money> amount = ReadMoney(amount_text, marks);
  // A date without a readable amount makes no cost; the posting then counts as unread and keeps
  // its text.
  if (!amount) return std::nullopt;
  return CostBasis{std::move(*amount), is_total, acquired};
}

JournalParser::PostingIdSplit JournalParser::ExtractPostingId(QStringView comment) {
  PostingIdSplit result;
  if (comment.isEmpty()) return result;
  static constexpr QStringView kImport = u"import:";
  // "lunch, import:abc" gives the tag "abc" and the comment "lunch". A match inside a longer word
  // such as "reimport:" or one with no value is passed over, and the search goes on one character
  // later.
  for (qsizetype at = comment.indexOf(kImport); at >= 0; at = comment.indexOf(kImport, at + 1)) {
    if (at > 0 && IsWordChar(comment[at - 1])) continue;
    qsizetype end = at + kImport.size();
    while (end < comment.size() && comment[end] != u',' && !comment[end].isSpace()) ++end;
    if (end == at + kImport.size()) continue;
    result.ImportTag = comment.sliced(at + kImport.size(), end - at - kImport.size()).toString();
    QString rest = comment.first(at).toString();
    rest += comment.sliced(end);
    // A view into `rest`, copied out below before `rest` goes away. Trimming takes off the commas
    // that separated the tag from its neighbours.
    QStringView trimmed = QStringView(rest).trimmed();
    while (trimmed.startsWith(u',')) trimmed = trimmed.sliced(1);
    while (trimmed.endsWith(u',')) trimmed.chop(1);
    trimmed = trimmed.trimmed();
    // A comment that held nothing but the tag leaves Comment unset instead of empty.
    if (!trimmed.isEmpty()) result.Comment = trimmed.toString();
    return result;
  }
  result.Comment = comment.toString();
  return result;
}

// Looks for "type", optional white space, a colon and a word of ASCII letters, as in "type:
// Asset". The first tag of that shape decides: an unknown word ends the search with nothing, even
// if another tag follows.
std::optional<AccountType> JournalParser::ParseTypeTag(QStringView comment) {
  static constexpr QStringView kType = u"type";
  for (qsizetype at = comment.indexOf(kType, 0, Qt::CaseInsensitive); at >= 0;
       at = comment.indexOf(kType, at + 1, Qt::CaseInsensitive)) {
    if (at > 0 && IsWordChar(comment[at - 1])) continue;
    if (!EqualsIgnoringAsciiCase(comment.sliced(at, kType.size()), kType)) continue;
    qsizetype i = SkipSpace(comment, at + kType.size());
    if (i >= comment.size() || comment[i] != u':') continue;
    i = SkipSpace(comment, i + 1);
    const qsizetype word_start = i;
    while (i < comment.size() && IsAsciiLetter(comment[i])) ++i;
    // The word must end cleanly, so "type:a1" is not taken for "a".
    if (i == word_start || (i < comment.size() && IsWordChar(comment[i]))) continue;
    const QString word = comment.sliced(word_start, i - word_start).toString().toLower();
    if (word == u"a" || word == u"asset") return AccountType::Asset();
    if (word == u"l" || word == u"liability") return AccountType::Liability();
    if (word == u"e" || word == u"equity") return AccountType::Equity();
    if (word == u"r" || word == u"income" || word == u"revenue" || word == u"revenues") {
      return AccountType::Income();
    }
    if (word == u"x" || word == u"expense" || word == u"expenses") return AccountType::Expense();
    return std::nullopt;
  }
  return std::nullopt;
}

// MatchHeader checks the shape alone, so a line starting "2024-02-30" matches, and ReadDate then
// refuses it as no calendar date.
std::optional<QDate> JournalParser::HeaderDate(QStringView line) {
  const std::optional<HeaderMatch> match = MatchHeader(line);
  return match ? ReadDate(match->Date) : std::nullopt;
}

// Counts the digits directly after the first period: "10.50 EUR" gives 2, and a text without a
// period gives 0.
int JournalParser::CountDecimals(QStringView text) {
  const qsizetype dot = text.indexOf(u'.');
  if (dot < 0) return 0;
  int count = 0;
  for (qsizetype i = dot + 1; i < text.size() && IsAsciiDigit(text[i]); ++i) ++count;
  return count;
}

}  // namespace quintavel
