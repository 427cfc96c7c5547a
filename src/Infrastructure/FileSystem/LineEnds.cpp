/*
 * Finds the line break in a file's raw bytes, turns new text to it, and cuts a file into lines
 * that can be joined again with untouched lines byte for byte the same. SplitTextLines and
 * JoinTextLines work as a pair: Raw and Lines run in parallel, one entry per line.
 */
#include "Infrastructure/FileSystem/LineEnds.h"

#include <QStringDecoder>
#include <algorithm>

namespace quintavel {

QByteArray FirstLineEnding(QByteArrayView bytes) {
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') return QByteArray("\n");
    if (bytes[i] == '\r') {
      return (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? QByteArray("\r\n") : QByteArray("\r");
    }
  }
  return QByteArray("\n");
}

QByteArray LineEndingAt(QByteArrayView bytes, qsizetype offset) {
  for (qsizetype i = std::max<qsizetype>(offset, 0); i < bytes.size(); ++i) {
    // An offset on the "\n" of a "\r\n" pair gives "\n", because the "\r" lies before the slice.
    if (bytes[i] == '\n' || bytes[i] == '\r') return FirstLineEnding(bytes.sliced(i));
  }
  return FirstLineEnding(bytes);
}

QByteArray WithLineEnding(QByteArray text, QByteArrayView ending) {
  if (ending == "\n" || !text.contains('\n')) return text;
  // The text must not hold "\r\n" already: with that ending it would become "\r\r\n".
  return text.replace("\n", ending.toByteArray());
}

TextLines SplitTextLines(QByteArrayView bytes) {
  TextLines lines;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    lines.Mark = QByteArray("\xEF\xBB\xBF");
    bytes = bytes.sliced(3);
  }
  qsizetype start = 0;
  // "a\nb" gives two lines, and empty input still gives one empty line, so the result has at least
  // one.
  while (true) {
    const qsizetype feed = bytes.indexOf('\n', start);
    const qsizetype end = feed < 0 ? bytes.size() : feed;
    QByteArray raw = bytes.sliced(start, end - start).toByteArray();
    lines.Lines.append(QString::fromUtf8(raw));
    lines.Raw.push_back(std::move(raw));
    if (feed < 0) break;
    start = feed + 1;
  }
  return lines;
}

QByteArray JoinTextLines(const TextLines& original, const QStringList& edited) {
  QByteArray out = original.Mark;
  const qsizetype count = static_cast<qsizetype>(original.Raw.size());
  qsizetype j = 0;
  // With originals a, b, c and edited a, c, step i = 1 passes over b because 2 originals remain
  // against 1 edited line, and c keeps its bytes. With edited a, x, c the counts are equal, so x
  // is encoded afresh in b's place.
  for (qsizetype i = 0; i < edited.size(); ++i) {
    // Lines the edit removed are passed over while more original lines remain than edited ones.
    while (j < count && edited[i] != original.Lines[j] && count - j > edited.size() - i) ++j;
    if (i > 0) out += '\n';
    if (j < count && edited[i] == original.Lines[j]) {
      out += original.Raw[static_cast<std::size_t>(j)];
    } else {
      out += edited[i].toUtf8();
    }
    ++j;
  }
  return out;
}

QCoro::Task<Result<Unit>> AppendInFileLineEndsAsync(IFileSystem& files, QString path, QString text,
                                                    CancellationToken cancel) {
  const Result<QByteArray> existing = co_await files.ReadAllBytesAsync(path, cancel);
  // A failed read is not returned here: the text keeps its "\n" and the append gives the result.
  if (existing.IsOk()) {
    // A UTF-16 or UTF-32 file is searched for its line break in its decoded form.
    QByteArray bytes = existing.Value();
    if (const auto encoding = QStringConverter::encodingForData(bytes);
        encoding && *encoding != QStringConverter::Utf8) {
      QStringDecoder decoder(*encoding);
      bytes = QString(decoder(bytes)).toUtf8();
    }
    const QByteArray ending = FirstLineEnding(bytes);
    if (ending != "\n") text = QString::fromUtf8(WithLineEnding(text.toUtf8(), ending));
  }
  co_return co_await files.AppendTextAsync(std::move(path), std::move(text), cancel);
}

}  // namespace quintavel
