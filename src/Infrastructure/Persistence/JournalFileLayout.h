#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel {

// How a journal file's lines fall into pieces when its records are put in date order. A record
// (its header, the indented and blank lines after it, and any comment lines at the left margin up
// to the next entry) may move; everything else stays where it is: the lines before the first
// entry, every directive with the indented lines after it (commodity, account, include, P,
// decimal-mark, alias, periodic and automated transactions, ...) and every `comment` ...
// `end comment` block, whose dated lines are text, not records.
//
// Directives change how the lines after them read (a commodity's decimal mark, an alias, the
// included files' place), so records move only within the stretches between two fixed pieces:
// a record never crosses a directive or a comment block, and never lands inside one.
class JournalFileLayout final {
 public:
  struct Piece {
    enum class Kind { Lead, Record, Fixed };
    Kind What = Kind::Lead;
    // A record's date; null for the other kinds.
    QDate Date;
    // Bytes of the body (after any byte-order mark), each line with its line break.
    qsizetype From = 0;
    qsizetype To = 0;
    bool operator==(const Piece&) const = default;
  };

  // The body's pieces in file order; together they cover it exactly.
  static std::vector<Piece> Pieces(QByteArrayView body);

  // The file's bytes with the records of each stretch between fixed pieces in date order
  // (stable), every line keeping its bytes and its line break; ends with one line break. None
  // when every stretch is in order already, and for a UTF-16 or UTF-32 file, which keeps its
  // order rather than being rewritten in another encoding.
  static std::optional<QByteArray> SortedByDate(const QByteArray& raw);
  // The file's bytes with the records that start at or after body offset `new_from` (just
  // appended) put in their place: in a file whose other records are in date order, as
  // SortedByDate puts them; in a file kept in another order (by section, say), which is left as
  // it is, each after the last record of its stretch dated on its day or earlier (first in its
  // stretch when there is none). None when nothing moves.
  static std::optional<QByteArray> PlacedByDate(const QByteArray& raw, qsizetype new_from);
  // Whether the file's records, leaving out the one whose block starts at body offset `apart`,
  // are in date order within each stretch.
  static bool InDateOrderApartFrom(const QByteArray& raw, qsizetype apart);
  // The 1-based line of a `comment` block that the body never closes; none when every block
  // ends.
  static std::optional<int> UnclosedCommentBlockLine(QByteArrayView body);

  // The decimal marks the commodity directives of body[0, end) declare, as the parser holds them
  // when it reaches `end` (directives inside comment blocks declare nothing). With `start`, the
  // marks in force at `from` (a line start outside a comment block), to which the directives
  // of body[from, end) are added.
  static JournalParser::DecimalMarks DecimalMarksBefore(
      QByteArrayView body, qsizetype end, const JournalParser::DecimalMarks& start = {},
      qsizetype from = 0);

  // A file's body: its bytes after a UTF-8 byte-order mark; none for a UTF-16 or UTF-32 file.
  static std::optional<QByteArrayView> Body(const QByteArray& raw);
};

}  // namespace quintavel
