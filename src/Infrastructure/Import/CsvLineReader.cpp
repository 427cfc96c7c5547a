#include "Infrastructure/Import/CsvLineReader.h"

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
    if (!device_.atEnd()) throw InvalidOperationException(device_.errorString());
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
    } else {
      decoder_.emplace(QStringConverter::Utf8);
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

}  // namespace quintavel
