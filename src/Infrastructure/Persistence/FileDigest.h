#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quintavel {

// What the next re-read of a journal file needs to know of the bytes it held when last read,
// kept instead of the bytes themselves (a few hundredths of their size): whether new bytes are
// the same, how far they still agree at the start and at the end, and what kind of lines the
// old bytes held. Made once per reading of a file; never changed after.
//
// The start and the end are compared a block at a time through 64-bit hashes of fixed-size
// blocks counted from either end of the text, so the shared parts it finds are whole blocks:
// never longer than the bytes really shared, at most a block shorter.
class FileDigest {
 public:
  static constexpr qsizetype kBlockSize = 1024;

  FileDigest() = default;

  // The digest of a file's raw bytes. `block_size` only ever differs in tests.
  static FileDigest Of(QByteArrayView bytes, qsizetype block_size = kBlockSize);

  // Where the text the parser reads begins in `bytes`: after a UTF-8 byte-order mark. None for
  // text in a wide encoding, whose offsets count another form of the text.
  static std::optional<qsizetype> BodyStart(QByteArrayView bytes);

  // Whether both were made of the same bytes (as far as a 64-bit hash per block tells).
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
  bool HasDirectiveLines() const { return has_directive_lines_; }

  // Whether body[from, to) can only have held records and comments, when `from` and `to` are
  // where records start (or the two ends of the body): no line there may be a directive or a
  // line the parser reports, and no comment block stays open at `to`. Cautious: a line that
  // merely starts like a directive answers false.
  bool OnlyRecordsBetween(qsizetype from, qsizetype to) const;

  // How many bytes the bodies of `before` and `after` share at their start and, after that, at
  // their end: whole blocks, so never more than they really share and never overlapping in the
  // shorter one. Both must have been made with the same block size.
  static std::pair<qsizetype, qsizetype> SharedEnds(const FileDigest& before,
                                                    const FileDigest& after);

 private:
  qsizetype size_ = 0;
  std::optional<qsizetype> body_start_ = 0;
  qsizetype block_size_ = kBlockSize;
  int line_breaks_ = 0;
  bool has_directive_lines_ = false;
  // The body ends inside a comment block (or may, by a line the parser might read as opening
  // one).
  bool ends_in_comment_block_ = false;
  // Runs of lines that may be directives, as the body offsets of the first and the last line of
  // each: no line starting a record lies between the two.
  std::vector<std::pair<qsizetype, qsizetype>> directive_runs_;
  // Hashes of the body's blocks from its start (the last one partial) and from its end (the
  // last one, at the start of the body, partial).
  std::vector<std::uint64_t> head_;
  std::vector<std::uint64_t> tail_;
};

}  // namespace quintavel
