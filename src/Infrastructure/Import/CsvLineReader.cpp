#include "Infrastructure/Import/CsvLineReader.h"

#include <vector>

#include "Common/Exceptions.h"

namespace quintavel {

namespace {

// The encoding a byte-order mark at the start of `head` names, and the mark's length.
std::optional<std::pair<QStringConverter::Encoding, int>> ByteOrderMark(const QByteArray& head) {
  const auto starts = [&](std::initializer_list<unsigned char> bytes) {
    if (head.size() < static_cast<qsizetype>(bytes.size())) return false;
    qsizetype i = 0;
    for (const unsigned char b : bytes) {
      if (static_cast<unsigned char>(head[i++]) != b) return false;
    }
    return true;
  };
  if (starts({0xEF, 0xBB, 0xBF})) return std::pair{QStringConverter::Utf8, 3};
  if (starts({0xFF, 0xFE, 0x00, 0x00})) return std::pair{QStringConverter::Utf32LE, 4};
  if (starts({0x00, 0x00, 0xFE, 0xFF})) return std::pair{QStringConverter::Utf32BE, 4};
  if (starts({0xFF, 0xFE})) return std::pair{QStringConverter::Utf16LE, 2};
  if (starts({0xFE, 0xFF})) return std::pair{QStringConverter::Utf16BE, 2};
  return std::nullopt;
}

// Where a record stands at the end of a line, as the field splitter reads quotes: inside quotes
// or not, and whether those quotes opened the field (only such a field may run over lines).
struct QuoteState {
  bool in_quotes = false;
  bool opened_field = false;
  bool at_field_start = true;

  void Scan(QStringView line, QChar delimiter) {
    for (qsizetype i = 0; i < line.size(); ++i) {
      const QChar c = line[i];
      if (in_quotes) {
        if (c != u'"') continue;
        if (i + 1 < line.size() && line[i + 1] == u'"') {
          ++i;
        } else {
          in_quotes = false;
        }
      } else if (c == u'"') {
        in_quotes = true;
        opened_field = at_field_start;
        at_field_start = false;
      } else {
        at_field_start = c == delimiter;
      }
    }
  }
  bool Continues() const { return in_quotes && opened_field; }
};

// Whether the file reads as UTF-8: its first chunk and, on a device that can go back, the rest of
// it too. Banks that write no byte-order mark export in their Windows code page about as often
// as in UTF-8, and reading such a file as UTF-8 would turn every accented letter into U+FFFD.
bool ReadsAsUtf8(QIODevice& device, const QByteArray& first, qint64 chunk_bytes) {
  QStringDecoder utf8(QStringConverter::Utf8);
  QString decoded = utf8.decode(first);  // the decoding runs on conversion
  if (utf8.hasError()) return false;
  if (device.isSequential()) return true;
  const qint64 at = device.pos();
  bool valid = true;
  while (valid) {
    const QByteArray more = device.read(chunk_bytes);
    if (more.isEmpty()) break;
    decoded = utf8.decode(more);
    valid = !utf8.hasError();
  }
  if (!device.seek(at)) throw InvalidStateError(device.errorString());
  return valid;
}

QStringDecoder WindowsCodePage() {
  QStringDecoder windows("windows-1252");
  if (windows.isValid()) return windows;
  return QStringDecoder(QStringConverter::Latin1);
}

}  // namespace

CsvLineReader::CsvLineReader(QIODevice& device, const std::optional<QString>& encoding)
    : device_(device), encoding_(encoding) {}

std::optional<QStringDecoder> CsvLineReader::DecoderFor(const std::optional<QString>& encoding) {
  if (!encoding || encoding->trimmed().isEmpty()) return std::nullopt;
  QStringDecoder decoder(encoding->trimmed().toUtf8().constData());
  if (!decoder.isValid()) return std::nullopt;
  return decoder;
}

bool CsvLineReader::Fill() {
  if (at_end_) return false;
  QByteArray bytes = device_.read(kChunkBytes);
  if (bytes.isEmpty()) {
    // Nothing read before the end means the device failed.
    if (!device_.atEnd()) throw InvalidStateError(device_.errorString());
    at_end_ = true;
    return false;
  }
  if (!decoder_) {
    // The first chunk decides the encoding; a byte-order mark overrides the configured one.
    while (bytes.size() < 4 && !device_.atEnd()) {
      const QByteArray more = device_.read(4 - bytes.size());
      if (more.isEmpty()) break;
      bytes += more;
    }
    if (const auto mark = ByteOrderMark(bytes)) {
      decoder_.emplace(mark->first);
      bytes.remove(0, mark->second);
    } else if (auto named = DecoderFor(encoding_)) {
      decoder_ = std::move(named);
    } else if (ReadsAsUtf8(device_, bytes, kChunkBytes)) {
      decoder_.emplace(QStringConverter::Utf8);
    } else {
      decoder_ = WindowsCodePage();
    }
  }
  buffer_.remove(0, position_);
  position_ = 0;
  buffer_ += decoder_->decode(bytes);
  return true;
}

std::optional<QString> CsvLineReader::ReadLine() {
  // How far past position_ the buffer is known to hold no line end.
  qsizetype scanned = 0;
  while (true) {
    if (skip_line_feed_ && position_ < buffer_.size()) {
      if (buffer_[position_] == u'\n') ++position_;
      skip_line_feed_ = false;
    }
    for (qsizetype i = position_ + scanned; i < buffer_.size(); ++i) {
      const QChar c = buffer_[i];
      if (c == u'\n' || c == u'\r') {
        QString line = buffer_.mid(position_, i - position_);
        position_ = i + 1;
        skip_line_feed_ = c == u'\r';
        return line;
      }
    }
    scanned = buffer_.size() - position_;
    if (skip_line_feed_) scanned = 0;  // the pending line feed is looked at after the next chunk
    if (!Fill()) break;
  }
  if (position_ >= buffer_.size()) return std::nullopt;
  QString line = buffer_.mid(position_);
  position_ = buffer_.size();
  return line;
}

std::optional<QString> CsvLineReader::NextLine() {
  if (read_ahead_.empty()) return ReadLine();
  QString line = std::move(read_ahead_.front());
  read_ahead_.pop_front();
  return line;
}

std::optional<QString> CsvLineReader::ReadRecord(QChar delimiter) {
  std::optional<QString> first = NextLine();
  if (!first) return std::nullopt;
  QuoteState state;
  state.Scan(*first, delimiter);
  if (!state.Continues()) return first;

  std::vector<QString> more;
  while (state.Continues() && static_cast<int>(more.size()) + 1 < kMaxRecordLines) {
    std::optional<QString> line = NextLine();
    if (!line) break;
    state.Scan(*line, delimiter);
    more.push_back(std::move(*line));
  }
  if (state.Continues()) {
    for (auto it = more.rbegin(); it != more.rend(); ++it) read_ahead_.push_front(std::move(*it));
    return first;
  }
  QString record = std::move(*first);
  for (const QString& line : more) {
    record += u'\n';
    record += line;
  }
  return record;
}

}  // namespace quintavel
