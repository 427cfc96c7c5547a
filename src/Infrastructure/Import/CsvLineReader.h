#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <deque>
#include <optional>

namespace quintavel {

// Reads a text file one line at a time, a chunk of bytes at a time, so a large file is never held
// whole. A line ends at a line feed, a carriage return, or both together; the last line needs no
// ending. The bytes are decoded with the named encoding, unless the file starts with a byte-order
// mark, which wins. Without either (absent, empty or unknown names) the file is read as UTF-8
// when it is valid UTF-8, else as Windows-1252. Invalid bytes become U+FFFD.
class CsvLineReader {
 public:
  CsvLineReader(QIODevice& device, const std::optional<QString>& encoding);

  // The next line without its ending; nothing after the last one. Throws when the device fails.
  std::optional<QString> ReadLine();

  // The next record: a line, joined with the following ones while a field that opened with a
  // double quote is still open at a line's end (such a field may hold line breaks, which the
  // record keeps as "\n"). A quote that does not close within kMaxRecordLines lines, or before
  // the end of the file, is taken as a stray one: the line stands alone, and the lines read past
  // it are read again as records of their own, so that one stray quote cannot swallow the rest
  // of the file.
  std::optional<QString> ReadRecord(QChar delimiter);

  static constexpr int kMaxRecordLines = 64;

  // The decoder for an encoding name: nothing for an absent, empty or unknown one.
  static std::optional<QStringDecoder> DecoderFor(const std::optional<QString>& encoding);

 private:
  // Decodes the next chunk into the buffer; false at the end of the device.
  bool Fill();
  // The next line, from the lines read ahead first.
  std::optional<QString> NextLine();

  static constexpr qint64 kChunkBytes = 16 * 1024;

  QIODevice& device_;
  std::optional<QString> encoding_;
  std::optional<QStringDecoder> decoder_;
  QString buffer_;
  qsizetype position_ = 0;
  bool at_end_ = false;
  // A carriage return ended the previous line; a line feed right after it belongs to it.
  bool skip_line_feed_ = false;
  // Lines read ahead by a record whose quote never closed, to be read again.
  std::deque<QString> read_ahead_;
};

}  // namespace quintavel
