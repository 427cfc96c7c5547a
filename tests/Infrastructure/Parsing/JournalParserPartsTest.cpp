// A long file is read in parts side by side; what comes out must be what one pass over the
// whole text gives, result for result.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"

namespace quintavel {
namespace journal_parser_parts_test {

// Everything a result says, offsets and line numbers included.
QString Describe(const ParseResult& result) {
  if (const auto* read = std::get_if<RecordParseResult>(&result)) {
    const Record& record = read->Record;
    QString text = QStringLiteral("record %1 %2 %3 [%4] @%5:%6+%7 #%8 col%9 blank%10")
                       .arg(record.Id.ToString(), record.Date.toString(Qt::ISODate), record.Payee,
                            record.Memo().value_or(QString()))
                       .arg(record.Source->StartOffset)
                       .arg(record.Source->StartLine)
                       .arg(record.Source->Length)
                       .arg(record.Source->TextHash)
                       .arg(record.Source->AmountColumn)
                       .arg(record.Source->FollowedByBlankLine);
    for (const Posting& posting : *record.Postings) {
      text += QStringLiteral(" | ") + posting.Account.ToString() + u' ' +
              (posting.Amount ? posting.Amount->Amount.ToString() + posting.Amount->Commodity.Symbol
                              : QStringLiteral("-")) +
              (posting.IsInferred() ? QStringLiteral(" inferred") : QString());
    }
    return text;
  }
  // The other results say what they hold and where.
  return ToText(result);
}

std::vector<QString> DescribeAll(const std::function<void(const JournalParser::Sink&)>& parse) {
  std::vector<QString> described;
  parse([&described](ParseResult&& result) {
    described.push_back(Describe(result));
    return true;
  });
  return described;
}

// About `bytes` of journal text that holds what carries over from line to line: look-alike
// records far apart, a decimal-comma commodity declared halfway ("3,345 EUR" reads as 3345
// before it and as 3.345 after), a comment block holding dated
// lines, lines that are skipped, CRLF and lone-CR line ends, and includes.
QByteArray LongJournal(qsizetype bytes) {
  QByteArray text;
  int n = 0;
  while (text.size() < bytes) {
    const int day = 1 + n % 28;
    const QByteArray date = "2024-03-" + QByteArray::number(day).rightJustified(2, '0');
    if (n % 97 == 0) {
      // The same content again and again: numbered through the whole file.
      text += date.left(8) + "01 Look-alike\n    Expenses:Rent  $10.00\n    Assets:Cash\n\n";
    } else if (n % 211 == 0) {
      text += "2024-02-30 Not a date\n    Expenses:Food  $1\n\n";
    } else if (n % 331 == 0) {
      text += "comment\n2024-01-01 Inside a comment\n    Expenses:Food  $1\nend comment\n";
    } else if (n % 419 == 0) {
      text += "include other-" + QByteArray::number(n) + ".journal\r\n";
    } else if (n % 503 == 0) {
      text += date + " Lone CR\r    Expenses:Food  $3.50\r    Assets:Cash\r\r";
    } else {
      text += date + " * Payee " + QByteArray::number(n % 50) + " | memo " + QByteArray::number(n) +
              "\r\n    Expenses:Food:" + QByteArray::number(n % 7) + "  " +
              QByteArray::number(n % 10) + ",345 EUR\r\n    Assets:Bank\r\n\r\n";
    }
    if (n == 3000) text += "commodity 1.000,00 EUR\n\n";
    ++n;
  }
  return text;
}

// The same journal with "\n" alone ending every line: its lines are found another way.
QByteArray WithNewlinesOnly(QByteArray text) {
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  return text;
}

enum class LineEnds { Mixed, NewlinesOnly, CarriageReturnsLate };

class JournalParserPartsLineEndsTest : public ::testing::TestWithParam<LineEnds> {};

TEST_P(JournalParserPartsLineEndsTest, ALongFileReadsAsOnePassOverItReads) {
  QByteArray text = LongJournal(1'200'000);
  if (GetParam() == LineEnds::NewlinesOnly) text = WithNewlinesOnly(text);
  // The first carriage return comes after several parts' worth of text and inside a block of
  // lines looked at together, not at its start.
  if (GetParam() == LineEnds::CarriageReturnsLate) {
    text = WithNewlinesOnly(text.first(700'003)) + text.sliced(700'003);
  }
  const QString file = QStringLiteral("long.journal");
  const JournalParser parser(JournalParseOptions{.InferAmounts = true});
  const std::vector<QString> whole = DescribeAll([&](const JournalParser::Sink& sink) {
    JournalParser::ParseRegion(text, JournalParser::Region{0, text.size(), 0}, file, {}, sink,
                               JournalParseOptions{.InferAmounts = true});
  });
  const std::vector<QString> in_parts =
      DescribeAll([&](const JournalParser::Sink& sink) { parser.ParseFile(text, file, sink); });
  ASSERT_GT(whole.size(), 10'000u);
  ASSERT_EQ(in_parts.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    ASSERT_EQ(in_parts[i], whole[i]) << "result " << i;
  }
  // The look-alikes were numbered: no two records share an id.
  QSet<QString> ids;
  for (const QString& line : whole) {
    if (line.startsWith(u"record ")) ids.insert(line.section(u' ', 1, 1));
  }
  EXPECT_EQ(ids.size(), std::count_if(whole.begin(), whole.end(), [](const QString& line) {
              return line.startsWith(u"record ");
            }));
}

INSTANTIATE_TEST_SUITE_P(LineEndsOfEveryKind, JournalParserPartsLineEndsTest,
                         ::testing::Values(LineEnds::Mixed, LineEnds::NewlinesOnly,
                                           LineEnds::CarriageReturnsLate));

// A text handed over is given back as it is read: the results stay those of the text, and a
// copy held elsewhere is left whole.
TEST(JournalParserPartsTest, AHandedOverTextReadsAsTheSameTextKept) {
  const QByteArray text = "\xEF\xBB\xBF" + LongJournal(3'000'000);
  const QString file = QStringLiteral("long.journal");
  const JournalParser parser;
  const std::vector<QString> kept =
      DescribeAll([&](const JournalParser::Sink& sink) { parser.ParseFile(text, file, sink); });
  ASSERT_GT(kept.size(), 30'000u);

  const QByteArray copy(text.constData(), text.size());
  const std::vector<QString> alone = DescribeAll([&](const JournalParser::Sink& sink) {
    parser.ParseFile(QByteArray(text.constData(), text.size()), file, sink);
  });
  const std::vector<QString> shared = DescribeAll([&](const JournalParser::Sink& sink) {
    QByteArray handed = copy;
    parser.ParseFile(std::move(handed), file, sink);
  });
  for (const auto* read : {&alone, &shared}) {
    ASSERT_EQ(read->size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ((*read)[i], kept[i]) << "result " << i;
  }
  EXPECT_EQ(copy, text);
}

TEST(JournalParserPartsTest, ASinkThatStopsOrThrowsEndsTheReadingOfEveryPart) {
  const QByteArray text = LongJournal(1'200'000);
  int taken = 0;
  JournalParser().ParseFile(text, QStringLiteral("long.journal"),
                            [&taken](ParseResult&&) { return ++taken < 100; });
  EXPECT_EQ(taken, 100);

  taken = 0;
  EXPECT_THROW(JournalParser().ParseFile(text, QStringLiteral("long.journal"),
                                         [&taken](ParseResult&&) -> bool {
                                           if (++taken == 5000) throw std::runtime_error("stop");
                                           return true;
                                         }),
               std::runtime_error);
  EXPECT_EQ(taken, 5000);
}

// What one pass over `text` (no parts, no queue) gives.
std::vector<QString> OnePass(const QByteArray& text, const QString& file) {
  return DescribeAll([&](const JournalParser::Sink& sink) {
    JournalParser::ParseRegion(text, JournalParser::Region{0, text.size(), 0}, file, {}, sink);
  });
}

std::vector<QString> HandOnAll(JournalParseQueue& queue, JournalParseQueue::Ticket text) {
  return DescribeAll([&](const JournalParser::Sink& sink) {
    while (queue.HandOnPart(text, sink)) {
    }
  });
}

void ExpectSameResults(const std::vector<QString>& read, const std::vector<QString>& expected,
                       const char* what) {
  ASSERT_EQ(read.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(read[i], expected[i]) << what << ", result " << i;
  }
}

// Texts queued together are read as one stream of parts; each must still read as it reads
// alone: its own offsets, line numbers, decimal marks and look-alike numbering, whichever order
// the texts are handed on in, and whatever was dropped beside them.
TEST(JournalParserQueueTest, QueuedTextsReadEachAsItReadsAlone) {
  const QByteArray mixed = LongJournal(1'200'000);
  const QByteArray newlines = WithNewlinesOnly(LongJournal(900'000));
  const QByteArray shorter = LongJournal(40'000);
  // The look-alikes of one text are numbered apart from the same records in another.
  const QByteArray same_again = mixed;
  const QString wide_text = QString::fromUtf8(LongJournal(700'000));
  QByteArray wide("\xFF\xFE");
  wide.append(reinterpret_cast<const char*>(wide_text.utf16()), wide_text.size() * 2);

  JournalParseQueue queue;
  const auto first = queue.Add(QByteArray(mixed), QStringLiteral("a.journal"));
  const auto second = queue.AddKept(newlines, QStringLiteral("b.journal"));
  const auto dropped = queue.Add(QByteArray(mixed), QStringLiteral("dropped.journal"));
  QByteArray marked = "\xEF\xBB\xBF" + shorter;
  const auto third = queue.Add(std::move(marked), QStringLiteral("c.journal"));
  const auto fourth = queue.Add(QByteArray(same_again), QStringLiteral("d.journal"));
  const auto fifth = queue.Add(QByteArray(wide), QStringLiteral("e.journal"));
  EXPECT_EQ(queue.Bytes(fifth), wide);

  ExpectSameResults(HandOnAll(queue, first), OnePass(mixed, QStringLiteral("a.journal")), "a");
  queue.Drop(dropped);
  // Out of queue order, as a file included by the one before is.
  ExpectSameResults(HandOnAll(queue, fourth), OnePass(same_again, QStringLiteral("d.journal")),
                    "d");
  ExpectSameResults(HandOnAll(queue, second), OnePass(newlines, QStringLiteral("b.journal")), "b");
  ExpectSameResults(HandOnAll(queue, third), OnePass(shorter, QStringLiteral("c.journal")), "c");
  ExpectSameResults(HandOnAll(queue, fifth),
                    OnePass(wide_text.toUtf8(), QStringLiteral("e.journal")), "e");
  EXPECT_TRUE(queue.Bytes(first).isEmpty()) << "a text handed on is let go";
  EXPECT_TRUE(HandOnAll(queue, dropped).empty());
}

// A sink that stops or throws in the middle of a text ends that text's parts; the texts queued
// behind it still read whole, and dropping the queue with parts under way waits for them.
TEST(JournalParserQueueTest, AStopOrAThrowInOneTextLeavesTheOthersWhole) {
  const QByteArray text = LongJournal(1'200'000);
  const std::vector<QString> expected = OnePass(text, QStringLiteral("c.journal"));
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "throws" : "stops");
    JournalParseQueue queue;
    const auto first = queue.Add(QByteArray(text), QStringLiteral("a.journal"));
    const auto second = queue.Add(QByteArray(text), QStringLiteral("b.journal"));
    const auto third = queue.Add(QByteArray(text), QStringLiteral("c.journal"));
    queue.Add(QByteArray(text), QStringLiteral("never.journal"));
    HandOnAll(queue, first);
    int taken = 0;
    const JournalParser::Sink sink = [&](ParseResult&&) {
      if (++taken < 3000) return true;
      if (throws) throw std::runtime_error("stop");
      return false;
    };
    const auto hand_on = [&] {
      while (queue.HandOnPart(second, sink)) {
      }
    };
    if (throws) {
      EXPECT_THROW(hand_on(), std::runtime_error);
    } else {
      hand_on();
    }
    EXPECT_EQ(taken, 3000);
    EXPECT_FALSE(queue.HandOnPart(second, sink)) << "a stopped text is done with";
    ExpectSameResults(HandOnAll(queue, third), expected, "c");
  }
}

}  // namespace journal_parser_parts_test
}  // namespace quintavel
