#include "Infrastructure/Import/OfxStatementParser.h"

#include <QStringDecoder>
#include <algorithm>
#include <vector>

#include "Common/Exceptions.h"
#include "Infrastructure/Import/BankFileText.h"

namespace quintavel {

namespace {

Error OfxError(QString message) { return Error{ErrorCode::OfxImporter, std::move(message)}; }

bool StartsWithBytes(QByteArrayView bytes, std::initializer_list<unsigned char> prefix) {
  if (bytes.size() < static_cast<qsizetype>(prefix.size())) return false;
  qsizetype i = 0;
  for (const unsigned char b : prefix) {
    if (static_cast<unsigned char>(bytes[i++]) != b) return false;
  }
  return true;
}

// The header: everything before the "<OFX>" tag (or the first few kilobytes), as Latin-1 so
// that any bytes read.
QString HeaderText(QByteArrayView bytes) {
  constexpr qsizetype kMaxHeader = 4096;
  const QByteArrayView head = bytes.first(std::min(bytes.size(), kMaxHeader));
  const QString text = QString::fromLatin1(head.data(), head.size());
  const qsizetype ofx = text.indexOf(u"<OFX>", 0, Qt::CaseInsensitive);
  return ofx >= 0 ? text.left(ofx) : text;
}

// The value of `key` in an SGML header line ("CHARSET:1252"), trimmed; empty when absent.
QString SgmlHeaderValue(const QString& header, QStringView key) {
  for (QStringView line : QStringView(header).split(u'\n')) {
    line = line.trimmed();
    if (line.size() > key.size() && line.startsWith(key, Qt::CaseInsensitive) &&
        line[key.size()] == u':') {
      return line.mid(key.size() + 1).trimmed().toString();
    }
  }
  return {};
}

// The encoding named by an XML declaration (<?xml version="1.0" encoding="windows-1252"?>).
QString XmlDeclaredEncoding(const QString& header) {
  const qsizetype declaration = header.indexOf(u"<?xml", 0, Qt::CaseInsensitive);
  if (declaration < 0) return {};
  const qsizetype end = header.indexOf(u"?>", declaration);
  const QStringView text = QStringView(header).mid(declaration, end < 0 ? -1 : end - declaration);
  const qsizetype key = text.indexOf(u"encoding", 0, Qt::CaseInsensitive);
  if (key < 0) return {};
  qsizetype at = key + 8;
  while (at < text.size() && (text[at].isSpace() || text[at] == u'=')) ++at;
  if (at >= text.size() || (text[at] != u'"' && text[at] != u'\'')) return {};
  const QChar quote = text[at];
  const qsizetype close = text.indexOf(quote, at + 1);
  if (close < 0) return {};
  return text.mid(at + 1, close - at - 1).trimmed().toString();
}

// The decoder name the header declares, or empty for UTF-8.
QString DeclaredEncoding(QByteArrayView bytes) {
  const QString header = HeaderText(bytes);
  const QString xml = XmlDeclaredEncoding(header);
  if (!xml.isEmpty()) return xml;
  const QString encoding = SgmlHeaderValue(header, u"ENCODING");
  if (encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0 ||
      encoding.compare(u"UNICODE", Qt::CaseInsensitive) == 0) {
    return {};
  }
  const QString charset = SgmlHeaderValue(header, u"CHARSET");
  if (charset.isEmpty() || charset.compare(u"NONE", Qt::CaseInsensitive) == 0) return {};
  bool numeric = false;
  charset.toInt(&numeric);
  // OFX 1.x names Windows code pages by number alone.
  if (numeric) return QStringLiteral("windows-") + charset;
  if (charset.startsWith(u"8859-")) return QStringLiteral("ISO-") + charset;
  return charset;
}

bool IsUnicodeName(const QString& name) {
  return name.startsWith(u"UTF", Qt::CaseInsensitive) ||
         name.compare(u"US-ASCII", Qt::CaseInsensitive) == 0 ||
         name.compare(u"ASCII", Qt::CaseInsensitive) == 0;
}

bool IsValidUtf8BeyondAscii(QByteArrayView bytes) {
  const bool beyond_ascii =
      std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
  if (!beyond_ascii) return false;
  QStringDecoder utf8(QStringConverter::Utf8);
  const QString decoded = utf8.decode(bytes);  // the decoding runs on conversion
  return !utf8.hasError();
}

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A whole number with white space around it and an optional leading sign.
std::optional<int> ParseInteger(QStringView text) {
  text = text.trimmed();
  bool negative = false;
  if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text = text.mid(1);
  }
  if (text.isEmpty()) return std::nullopt;
  int value = 0;
  for (const QChar c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  return negative ? -value : value;
}

// XML's five named entities and numeric character references; anything else stays as written.
QString DecodeEntities(QStringView text) {
  if (!text.contains(u'&')) return text.toString();
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out += text[i];
      continue;
    }
    const qsizetype semicolon = text.indexOf(u';', i + 1);
    if (semicolon < 0 || semicolon - i > 10) {
      out += text[i];
      continue;
    }
    const QStringView name = text.mid(i + 1, semicolon - i - 1);
    char32_t code = 0;
    if (name == u"amp") {
      code = u'&';
    } else if (name == u"lt") {
      code = u'<';
    } else if (name == u"gt") {
      code = u'>';
    } else if (name == u"quot") {
      code = u'"';
    } else if (name == u"apos") {
      code = u'\'';
    } else if (name.size() > 1 && name.front() == u'#') {
      bool ok = false;
      const bool hex = name[1] == u'x' || name[1] == u'X';
      const uint value = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
      if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
        code = value;
      }
    }
    if (code == 0) {
      out += text[i];
      continue;
    }
    out += QString::fromUcs4(&code, 1);
    i = semicolon;
  }
  return out;
}

// The trimmed first value of `tag`; nothing without one.
std::optional<QString> TextValue(QStringView text, QStringView tag) {
  auto value = OfxStatementParser::FindValue(text, tag);
  if (value) *value = value->trimmed();
  return value;
}

// The next occurrence of a tag at or after a position that only moves forward, remembered so
// that the scan for blocks stays linear however the blocks are nested or left open.
class NextTag {
 public:
  explicit NextTag(QStringView tag) : tag_(tag) {}
  qsizetype Find(QStringView text, qsizetype from) {
    if (at_ == kUnknown || (at_ >= 0 && at_ < from)) {
      at_ = text.indexOf(tag_, from, Qt::CaseInsensitive);
    }
    return at_;
  }

 private:
  static constexpr qsizetype kUnknown = -2;
  QStringView tag_;
  qsizetype at_ = kUnknown;
};

// One transaction block, and whether the text ends inside it: no closing tag, nothing that
// ends a transaction list or statement, and no closing OFX tag follow it.
struct Block {
  QStringView Text;
  bool CutOff = false;
};

// The transaction blocks: each from an opening tag to its closing tag (included) or, when the
// closing tag is missing, to just before the next block, the end of the transaction list or
// statement, or the end of the text. A block never runs into the next one.
std::vector<Block> FindBlocks(QStringView text) {
  static constexpr char16_t kOpen[] = u"<STMTTRN>";
  static constexpr char16_t kClose[] = u"</STMTTRN>";
  NextTag open(kOpen);
  NextTag close(kClose);
  NextTag list_end(u"</BANKTRANLIST>");
  NextTag statement_end(u"</STMTRS>");
  std::vector<Block> blocks;
  qsizetype position = 0;
  while (true) {
    const qsizetype start = open.Find(text, position);
    if (start < 0) break;
    const qsizetype content = start + QStringView(kOpen).size();
    qsizetype end = text.size();
    for (NextTag* stop : {&open, &list_end, &statement_end}) {
      const qsizetype at = stop->Find(text, content);
      if (at >= 0) end = std::min(end, at);
    }
    const qsizetype closing = close.Find(text, content);
    bool cut_off = false;
    if (closing >= 0 && closing < end) {
      end = closing + QStringView(kClose).size();
    } else if (end == text.size()) {
      // A download that broke off leaves a last transaction whose values may be cut short
      // ("-200.00" read as "-2").
      cut_off = !text.mid(content).contains(u"</OFX>", Qt::CaseInsensitive);
      if (end > content && text[end - 1] == u'\n') --end;
    }
    blocks.push_back(Block{text.mid(start, end - start), cut_off});
    position = end;
  }
  return blocks;
}

// Where each statement (a bank or a credit-card one) opens, in order.
std::vector<qsizetype> StatementStarts(QStringView text) {
  std::vector<qsizetype> starts;
  for (const QStringView tag : {QStringView(u"<STMTRS>"), QStringView(u"<CCSTMTRS>")}) {
    for (qsizetype at = text.indexOf(tag, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(tag, at + tag.size(), Qt::CaseInsensitive)) {
      starts.push_back(at);
    }
  }
  std::sort(starts.begin(), starts.end());
  return starts;
}

// The amount of the LEDGERBAL block; nothing without one or when it is unreadable.
std::optional<Decimal> LedgerBalanceOf(QStringView text) {
  const qsizetype at = text.indexOf(u"<LEDGERBAL>", 0, Qt::CaseInsensitive);
  if (at < 0) return std::nullopt;
  const std::optional<QString> amount = OfxStatementParser::FindValue(text.mid(at), u"<BALAMT>");
  if (!amount) return std::nullopt;
  return bank_text::ParseNumber(amount->trimmed(), bank_text::LoneComma::Decimal);
}

}  // namespace

QString OfxStatementParser::DecodeOfxBytes(QByteArrayView bytes) {
  if (StartsWithBytes(bytes, {0xEF, 0xBB, 0xBF})) return QString::fromUtf8(bytes.sliced(3));
  if (StartsWithBytes(bytes, {0xFF, 0xFE, 0x00, 0x00})) {
    return QStringDecoder(QStringConverter::Utf32LE).decode(bytes.sliced(4));
  }
  if (StartsWithBytes(bytes, {0x00, 0x00, 0xFE, 0xFF})) {
    return QStringDecoder(QStringConverter::Utf32BE).decode(bytes.sliced(4));
  }
  if (StartsWithBytes(bytes, {0xFF, 0xFE})) {
    return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.sliced(2));
  }
  if (StartsWithBytes(bytes, {0xFE, 0xFF})) {
    return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.sliced(2));
  }
  const QString declared = DeclaredEncoding(bytes);
  if (!declared.isEmpty() && !IsUnicodeName(declared)) {
    QStringDecoder decoder(declared.toLatin1().constData());
    if (decoder.isValid() && !IsValidUtf8BeyondAscii(bytes)) return decoder.decode(bytes);
  }
  return QString::fromUtf8(bytes);
}

std::optional<QString> OfxStatementParser::FindValue(QStringView text, QStringView tag) {
  static constexpr char16_t kCdataOpen[] = u"<![CDATA[";
  static constexpr char16_t kCdataClose[] = u"]]>";
  qsizetype from = 0;
  while (true) {
    const qsizetype at = text.indexOf(tag, from, Qt::CaseInsensitive);
    if (at < 0) return std::nullopt;
    qsizetype position = at + tag.size();
    // OFX 2.x writers may put the value on a line of its own between the two tags.
    while (position < text.size() && text[position].isSpace()) ++position;
    QString value;
    bool any = false;
    while (position < text.size()) {
      if (text.mid(position).startsWith(kCdataOpen)) {
        const qsizetype start = position + QStringView(kCdataOpen).size();
        const qsizetype close = text.indexOf(kCdataClose, start);
        const qsizetype end = close < 0 ? text.size() : close;
        value += text.mid(start, end - start);
        any = true;
        position = close < 0 ? text.size() : close + QStringView(kCdataClose).size();
        continue;
      }
      qsizetype end = position;
      while (end < text.size() && text[end] != u'<' && text[end] != u'\n') ++end;
      if (end == position) break;
      value += DecodeEntities(text.mid(position, end - position));
      any = true;
      position = end;
    }
    if (any) return value;
    from = at + tag.size();
  }
}

std::optional<QDate> OfxStatementParser::TryParseOfxDate(QStringView value) {
  if (value.trimmed().isEmpty()) return std::nullopt;
  QStringView stamp = value;
  if (const qsizetype zone = stamp.indexOf(u'['); zone >= 0) stamp = stamp.left(zone);
  stamp = stamp.trimmed();
  if (stamp.size() >= 8) {
    const auto year = ParseInteger(stamp.mid(0, 4));
    const auto month = ParseInteger(stamp.mid(4, 2));
    const auto day = ParseInteger(stamp.mid(6, 2));
    if (year && month && day) {
      // The parts read as numbers: they decide, valid or not.
      if (*year < 1 || *year > 9999) return std::nullopt;
      const QDate date(*year, *month, *day);
      if (!date.isValid()) return std::nullopt;
      return date;
    }
  }
  return bank_text::ParseFreeFormDate(value);
}

std::optional<OfxAccountInfo> OfxStatementParser::ParseAccountInfo(QStringView text) {
  OfxAccountInfo info{.AccountId = TextValue(text, kAccountId),
                      .AccountType = TextValue(text, kAccountType),
                      .BankId = TextValue(text, kBankId),
                      .Organization = TextValue(text, kOrg),
                      .Currency = TextValue(text, kCurDef)};
  if (const auto start = FindValue(text, kStartDate)) info.StartDate = TryParseOfxDate(*start);
  if (const auto end = FindValue(text, kEndDate)) info.EndDate = TryParseOfxDate(*end);
  if (!info.AccountId && !info.AccountType && !info.BankId && !info.Organization &&
      !info.Currency) {
    return std::nullopt;
  }
  return info;
}

OfxParsedTransaction OfxStatementParser::ParseTransaction(QStringView block, int row_number,
                                                          const OfxImportOptions& options) {
  OfxParsedTransaction row{.RowNumber = row_number};
  row.TransactionType = TextValue(block, kTrnType);

  const auto posted = FindValue(block, kDatePosted);
  if (!posted) {
    row.Error = QStringLiteral("Missing date");
    row.TransactionType.reset();
    return row;
  }
  const auto date = TryParseOfxDate(posted->trimmed());
  if (!date) {
    row.Error = QStringLiteral("Invalid date: ") + *posted;
    row.TransactionType.reset();
    return row;
  }
  row.Date = *date;

  const auto amount_text = FindValue(block, kAmount);
  if (!amount_text) {
    row.Error = QStringLiteral("Missing amount");
    row.TransactionType.reset();
    return row;
  }
  // OFX allows a decimal comma: "12,50" is 12.50.
  const auto amount = bank_text::ParseNumber(amount_text->trimmed(), bank_text::LoneComma::Decimal);
  if (!amount) {
    row.Error = QStringLiteral("Invalid amount: ") + *amount_text;
    row.TransactionType.reset();
    return row;
  }
  row.Amount = options.InvertAmounts ? -*amount : *amount;

  const auto name = TextValue(block, kName);
  const auto memo = TextValue(block, kMemo);
  row.Name = name ? *name : (memo ? *memo : QStringLiteral("Unknown"));
  if (name && memo) row.Memo = memo;
  row.TransactionId = TextValue(block, kFitId);
  row.CheckNumber = TextValue(block, kCheckNum);
  return row;
}

Result<OfxParseResult> OfxStatementParser::ParseOfxContent(QString text,
                                                           const OfxImportOptions& options) {
  try {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (!text.contains(u"<OFX>", Qt::CaseInsensitive)) {
      return OfxError(QStringLiteral("Invalid OFX file: missing <OFX> tag"));
    }
    // One statement per file is read: a file with checking and savings statements would
    // otherwise put both accounts' rows into the one chosen account.
    const std::vector<qsizetype> statements = StatementStarts(text);
    int skipped = 0;
    if (statements.size() > 1) {
      skipped = static_cast<int>(statements.size()) - 1;
      text.truncate(statements[1]);
    }
    std::optional<OfxAccountInfo> info = ParseAccountInfo(text);
    const std::vector<Block> blocks = FindBlocks(text);
    if (blocks.empty()) return OfxError(QStringLiteral("No transactions found in OFX file"));

    auto rows = std::make_shared<std::vector<OfxParsedTransaction>>();
    auto errors = std::make_shared<QStringList>();
    rows->reserve(blocks.size());
    int number = 0;
    for (const Block& block : blocks) {
      ++number;
      const QString prefix =
          QStringLiteral("Transaction ") + QString::number(number) + QStringLiteral(": ");
      try {
        OfxParsedTransaction row = ParseTransaction(block.Text, number, options);
        if (block.CutOff) {
          // Its date, when it was read whole, still tells which journal records it may be.
          row = OfxParsedTransaction{
              .RowNumber = number,
              .Date = row.Date,
              .Error = QStringLiteral("The file ends inside this transaction; it looks cut off. "
                                      "Download the statement again.")};
        }
        if (row.Error) errors->append(prefix + *row.Error);
        rows->push_back(std::move(row));
      } catch (...) {
        const QString message = ExceptionMessage(std::current_exception());
        errors->append(prefix + message);
        rows->push_back(OfxParsedTransaction{.RowNumber = number, .Error = message});
      }
    }
    std::optional<Decimal> ledger = LedgerBalanceOf(text);
    if (ledger && options.InvertAmounts) ledger = -*ledger;
    return OfxParseResult{.Transactions = std::move(rows),
                          .AccountInfo = std::move(info),
                          .Errors = std::move(errors),
                          .LedgerBalance = ledger,
                          .SkippedStatements = skipped};
  } catch (...) {
    return OfxError(QStringLiteral("Failed to parse OFX: ") +
                    ExceptionMessage(std::current_exception()));
  }
}

}  // namespace quintavel
