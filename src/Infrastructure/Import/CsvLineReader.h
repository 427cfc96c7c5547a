#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <optional>

namespace quintavel {

// Reads a text file one line at a time, a chunk of bytes at a time, so a large file is never held
// whole. A line ends at a line feed, a carriage return, or both together; the last line needs no
// ending. The bytes are decoded with the named encoding (absent, empty or unknown names give
// UTF-8), unless the file starts with a byte-order mark, which wins. Invalid bytes become U+FFFD.
class CsvLineReader {
 public:
  CsvLineReader(QIODevice& device, const std::optional<QString>& encoding);

  // The next line without its ending; nothing after the last one. Throws when the device fails.
  std::optional<QString> ReadLine();

  // The decoder for an encoding name: nothing for an absent, empty or unknown one.
  static std::optional<QStringDecoder> DecoderFor(const std::optional<QString>& encoding);

 private:
  // Decodes the next chunk into the buffer; false at the end of the device.
  bool Fill();

  static constexpr qint64 kChunkBytes = 16 * 1024;

  QIODevice& device_;
  std::optional<QString> encoding_;
  std::optional<QStringDecoder> decoder_;
  QString buffer_;
  qsizetype position_ = 0;
  bool at_end_ = false;
  // A carriage return ended the previous line; a line feed right after it belongs to it.
  bool skip_line_feed_ = false;
};

}  // namespace quintavel
