/*
 * Turns journal bytes into results and builds the text keys that identify a record's content.
 * ParseFile feeds a queue that lives for one call and hands its parts on until it answers false.
 * ParseRegion and ParseWithMarksAfterIncludes instead run one FileParser on the calling thread,
 * passing results through a numbering sink with a counter of their own. The key builders all end
 * in AppendContentKey, so its layout decides which records count as equal.
 */
#include "Infrastructure/Parsing/JournalParser.h"

#include <QStringDecoder>
#include <span>
#include <vector>

#include "Infrastructure/Parsing/JournalFileParser.h"
#include "Infrastructure/Parsing/JournalText.h"

namespace quintavel {

using namespace journal_parsing;

namespace {

// "yyyy-MM-dd" for the four-digit years a journal header holds (QDate::toString is slower).
void AppendIsoDate(QString& text, const QDate& date) {
  // One conversion from the day number for all three parts.
  int year = 0;
  int month = 0;
  int day = 0;
  date.getDate(&year, &month, &day);
  // An invalid date comes out of getDate as zeros and takes this branch too, so the digits below
  // never see a year of other than one to four places.
  if (year < 1 || year > 9999) {
    text += date.toString(Qt::ISODate);
    return;
  }
  // Keeps the last digit only: for 2024, year / 100 is 20 and gives '0'.
  const auto digit = [](int value) { return QChar(u'0' + value % 10); };
  const QChar digits[] = {digit(year / 1000),
                          digit(year / 100),
                          digit(year / 10),
                          digit(year),
                          u'-',
                          digit(month / 10),
                          digit(month),
                          u'-',
                          digit(day / 10),
                          digit(day)};
  text.append(digits, 10);
}

// Rounds before writing, so 0.123456785 and 0.12345679 give the same key text.
void AppendKeyQuantity(QString& key, const Decimal& quantity) {
  quantity.Round(8, MidpointRounding::AwayFromZero).Normalize().AppendTo(key);
}

}  // namespace

void JournalParser::Parse(QByteArrayView bytes, const QString& file, const Sink& sink) {
  JournalParser().ParseFile(bytes, file, sink);
}

void JournalParser::ParseFile(QByteArrayView bytes, const QString& file, const Sink& sink,
                              const DecimalMarks& marks) const {
  // Its destructor waits for parts still reading, so `bytes` is no longer read once this returns,
  // even when the sink throws.
  JournalParseQueue queue(*this);
  const JournalParseQueue::Ticket text = queue.AddKept(bytes, file, marks);
  // False means either the end of the text or a sink that stopped; the caller isn't told which.
  while (queue.HandOnPart(text, sink)) {
  }
}

void JournalParser::ParseFile(QByteArray&& bytes, const QString& file, const Sink& sink,
                              const DecimalMarks& marks) const {
  JournalParseQueue queue(*this);
  // Memory goes back early only while the queue's array is the sole holder; a copy kept by the
  // caller turns that off.
  const JournalParseQueue::Ticket text = queue.Add(std::move(bytes), file, marks);
  while (queue.HandOnPart(text, sink)) {
  }
}

bool JournalParser::ParseRegion(QByteArrayView body, const Region& region, const QString& file,
                                const DecimalMarks& marks, const Sink& sink,
                                const Options& options) {
  // Starts empty, so look-alike records before the region don't count towards the numbering.
  OccurrenceCounter counter;
  const Sink numbered = Numbering(sink, counter);
  FileParser parser(file, numbered, options);
  parser.RunRange(body, region.From, region.To, region.LinesBefore, marks);
  return !parser.InCommentBlock();
}

void JournalParser::ParseWithMarksAfterIncludes(QByteArrayView bytes, const QString& file,
                                                const Sink& sink, const DecimalMarks& marks,
                                                const MarksAfterIncludes& after_includes) const {
  // The body as the queue reads it (after a byte-order mark; a wide text as UTF-8), read whole
  // on this thread so that every line after an include sees what the include declared.
  QByteArray wide_as_utf8;
  QByteArrayView body = bytes;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    body = bytes.sliced(3);
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
             bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4))) {
    // FF FE opens both UTF-16LE and UTF-32LE, so all four bytes are compared before the width is
    // chosen. The explicit length keeps the zero bytes, at which a plain literal would end.
    const bool is32 = bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) ||
                      bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4));
    const bool little = bytes.startsWith("\xFF\xFE");
    QStringDecoder decoder(is32 ? (little ? QStringConverter::Utf32LE : QStringConverter::Utf32BE)
                                : (little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE));
    wide_as_utf8 = QString(decoder(bytes)).toUtf8();
    // Only a view: the converted array has to outlive the run below.
    body = wide_as_utf8;
  }
  OccurrenceCounter counter;
  const Sink numbered = Numbering(sink, counter);
  FileParser parser(file, numbered, options_);
  // Passed by address and set before Run, which needs the map while it reads.
  parser.SetMarksAfterIncludes(&after_includes);
  parser.Run(body, marks);
}

std::vector<ParseResult> JournalParser::ParseAll(QByteArrayView bytes, const QString& file) {
  std::vector<ParseResult> results;
  Parse(bytes, file, [&results](ParseResult&& result) {
    results.push_back(std::move(result));
    return true;
  });
  return results;
}

std::vector<JournalParser::PhysicalLine> JournalParser::EnumeratePhysicalLines(
    QByteArrayView text) {
  std::vector<PhysicalLine> lines;
  const char* const data = text.data();
  const qsizetype size = text.size();
  const bool carriage_returns = HasCarriageReturn(text);
  qsizetype pos = 0;
  while (pos < size) {
    const qsizetype end = LineEnd(data, pos, size, carriage_returns);
    const qsizetype terminator = TerminatorAt(data, end, size);
    // "a\r\nb" gives "a" with 3 bytes, then "b" with 1. The texts are views into the caller's
    // bytes.
    lines.push_back(PhysicalLine{text.sliced(pos, end - pos), end - pos + terminator});
    pos = end + terminator;
  }
  return lines;
}

QString JournalParser::BuildContentKey(const Record& record, std::span<const Posting> postings) {
  QString key;
  key.reserve(64 + 48 * static_cast<qsizetype>(postings.size()));
  AppendContentKey(key, record, postings);
  return key;
}

// Gives, for example, "2024-03-05|Shop||Assets:Cash:12.5 EUR": a missing memo still leaves its
// bar. Postings go in as ordered, so swapping two different ones changes the key.
void JournalParser::AppendContentKey(QString& key, const Record& record,
                                     std::span<const Posting> postings) {
  AppendIsoDate(key, record.Date);
  key += u'|';
  key += record.Payee;
  key += u'|';
  if (record.Memo()) key += *record.Memo();
  for (const Posting& posting : postings) {
    key += u'|';
    key += posting.Account.Text();
    key += u':';
    // Without an amount the posting ends at its colon, which keeps it distinct from a written
    // zero.
    if (posting.Amount) {
      AppendKeyQuantity(key, posting.Amount->Amount);
      key += u' ';
      key += posting.Amount->Commodity.Symbol;
    }
  }
}

QString JournalParser::WrittenContentKey(const Record& record) {
  // Works on a separate list, so the record keeps its inferred amounts.
  std::vector<Posting> written = record.Postings.ToVector();
  for (Posting& posting : written) {
    if (posting.IsInferred()) posting.Amount.reset();
  }
  return BuildContentKey(record, written);
}

}  // namespace quintavel
