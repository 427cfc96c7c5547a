#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quintavel {

// What the next re-read of a journal file needs to know of the bytes it held when last read,
// kept instead of the bytes themselves (12 bytes per record): whether new bytes are the same, how
// far they still agree at the start and at the end, and what kind of lines the old bytes held.
// Made once per reading of a file; never changed after.
//
// The text is cut into pieces where records start (a dated line at the left margin outside a
// comment block): the first piece is what comes before the first record, each other one a
// record with the lines after it up to the next record. The start and the end of two texts are
// compared a piece at a time through a 64-bit hash and the length of each, so the shared parts
// found are whole pieces: never longer than the bytes really shared, and ending where a record
// starts in both texts. Re-reading from there reads only the records that changed, as comparing
// the bytes would, so look-alike records elsewhere in the file rarely force reading it whole.
class FileDigest {
 public:
  FileDigest() = default;

  // The digest of a file's raw bytes.
  static FileDigest Of(QByteArrayView bytes);
  // Of(after), made from `before` (the digest of a file's bytes as last read) and
  // `before_bytes`, the file's bytes a moment ago, by reading only the part of `after` that
  // differs from what `before` was made of (and a piece on either side): what an edit of a few
  // records costs then grows with the records changed, not with the file, but for hashing the
  // pieces kept. The part of `before_bytes` read again must be what `before` was made of, else
  // (and when the file holds lines that may open or close a comment block, whose reading depends
  // on the lines before them) `after` is read whole.
  static FileDigest Spliced(const FileDigest& before, QByteArrayView before_bytes,
                            QByteArrayView after);

  // Where the text the parser reads begins in `bytes`: after a UTF-8 byte-order mark. None for
  // text in a wide encoding, whose offsets count another form of the text.
  static std::optional<qsizetype> BodyStart(QByteArrayView bytes);

  // Whether both hold the same facts (a made digest and one spliced from another compare).
  bool operator==(const FileDigest&) const = default;

  // Whether both were made of the same bytes (as far as 64-bit hashes tell).
  bool SameBytes(const FileDigest& other) const;

  // The byte count of the whole file.
  qsizetype Size() const { return size_; }
  // BodyStart of the bytes.
  std::optional<qsizetype> Body() const { return body_start_; }
  // The byte count of the text after Body().
  qsizetype BodySize() const { return size_ - body_start_.value_or(0); }
  // Line breaks in the body as the parser counts them: "\r\n", a lone "\r" or "\n".
  int LineBreaks() const { return line_breaks_; }
  // Whether a line starts the way a directive does (include, account, price, commodity,
  // periodic or automated transactions, year and decimal-mark lines, comment blocks). Cautious:
  // a word that merely starts alike counts too.
  bool HasDirectiveLines() const { return directive_like_lines_ > 0; }

  // Whether some line may open or close a comment block (or the body is too large to be read in
  // pieces). When not, every line at the left margin that may be a directive lies in one of
  // DirectiveRuns().
  bool MayHoldCommentBlocks() const { return read_whole_only_; }
  // Runs of lines that may be directives, in the body's order: the body offsets of the first and
  // the last line of each; no line starting a record lies between the two.
  const std::vector<std::pair<qsizetype, qsizetype>>& DirectiveRuns() const {
    return directive_runs_;
  }

  // Whether body[from, to) can only have held records and comments, when `from` and `to` are
  // where records start (or the two ends of the body): no line there may be a directive or a
  // line the parser reports, and no comment block stays open at `to`. Cautious: a line that
  // merely starts like a directive answers false.
  bool OnlyRecordsBetween(qsizetype from, qsizetype to) const;

  // How many bytes the bodies of `before` and `after` share at their start and, after that, at
  // their end: whole pieces, so never more than they really share and never overlapping in the
  // shorter one. The shared start ends where a piece ends in both, so the text before it reads
  // alike in both: a record that starts there starts a line that ends the record before it.
  static std::pair<qsizetype, qsizetype> SharedEnds(const FileDigest& before,
                                                    const FileDigest& after);

 private:
  // Reads body[from, to) (`from` where a piece starts and no comment block is open) into the
  // line and directive counts, the directive runs and the pieces; the piece that starts at `from`
  // ends where the next record starts, or at `to`.
  void ReadLines(QByteArrayView body, qsizetype from, qsizetype to);

  qsizetype size_ = 0;
  std::optional<qsizetype> body_start_ = 0;
  int line_breaks_ = 0;
  // Lines that start the way a directive does (see HasDirectiveLines).
  int directive_like_lines_ = 0;
  // Some line may open or close a comment block, or the body is too large for pieces: only a
  // reading of the whole body tells what it holds.
  bool read_whole_only_ = false;
  // While ReadLines runs: whether a comment block is (or may be) open.
  bool in_block_ = false;
  bool maybe_open_block_ = false;
  // The body ends inside a comment block (or may, by a line the parser might read as opening
  // one).
  bool ends_in_comment_block_ = false;
  // Runs of lines that may be directives, as the body offsets of the first and the last line of
  // each: no line starting a record lies between the two.
  std::vector<std::pair<qsizetype, qsizetype>> directive_runs_;
  // The body's pieces in order: their hashes and byte counts. None for a body of 4 GiB or more,
  // which is then only ever compared whole.
  std::vector<std::uint64_t> piece_hashes_;
  std::vector<std::uint32_t> piece_sizes_;
  // A hash of the whole body: made of the pieces' hashes, or of the bytes when there are none.
  std::uint64_t hash_ = 0;
};

}  // namespace quintavel
