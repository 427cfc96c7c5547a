#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

#include "Application/Contracts/IFileSystem.h"

namespace quintavel {

// The line break a text file already uses: its first "\r\n", "\r" or "\n"; "\n" for a file
// without one. Text written into a file takes this break, so a CRLF file stays CRLF.
QByteArray FirstLineEnding(QByteArrayView bytes);

// The line break of the line at `offset` (the first one at or after it); the file's first line
// break when that line has none. A rewritten block takes the break of the block it replaces.
QByteArray LineEndingAt(QByteArrayView bytes, qsizetype offset);

// `text` (lines broken by "\n") with every "\n" turned into `ending`.
QByteArray WithLineEnding(QByteArray text, QByteArrayView ending);

// A text file cut at its line feeds for editing line by line: a carriage return stays at the end
// of its line, a final line feed gives a last empty line, and a UTF-8 byte-order mark is set
// apart. Each line is kept both as its bytes and as text.
struct TextLines {
  QByteArray Mark;
  std::vector<QByteArray> Raw;
  QStringList Lines;
};
TextLines SplitTextLines(QByteArrayView bytes);
// The file's bytes with `edited` (the lines after an edit that changed or removed some) joined by
// line feeds: a line equal to the line it stands for keeps its original bytes, invalid UTF-8
// included, and the byte-order mark stays.
QByteArray JoinTextLines(const TextLines& original, const QStringList& edited);

// Appends `text` (lines broken by "\n") to the file in the file's own line breaks.
QCoro::Task<Result<Unit>> AppendInFileLineEndsAsync(IFileSystem& files, QString path, QString text,
                                                    CancellationToken cancel = {});

}  // namespace quintavel
