#include "Infrastructure/FileSystem/DesktopFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "Common/Exceptions.h"
#include "Common/MemoryTuning.h"
#include "Common/OffThread.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/FileSystem/SideBySideRead.h"
#include "Infrastructure/FileSystem/WriteFaults.h"

namespace quintavel {

namespace fs = std::filesystem;

namespace {

// File names compare as the platform compares them.
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

[[noreturn]] void Throw(const QString& message) { throw Exception(message); }

[[noreturn]] void Throw(const std::error_code& error) {
  Throw(QString::fromStdString(error.message()));
}

fs::path NativePath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString FromNativePath(const fs::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// The encoding a leading byte-order mark names, and the mark's length.
struct ByteOrderMark {
  QStringConverter::Encoding Encoding = QStringConverter::Utf8;
  qsizetype Length = 0;
};

std::optional<ByteOrderMark> FindByteOrderMark(QByteArrayView bytes) {
  const auto starts = [&](std::initializer_list<unsigned char> mark) {
    if (bytes.size() < static_cast<qsizetype>(mark.size())) return false;
    return std::equal(mark.begin(), mark.end(),
                      reinterpret_cast<const unsigned char*>(bytes.data()));
  };
  if (starts({0xEF, 0xBB, 0xBF})) return ByteOrderMark{QStringConverter::Utf8, 3};
  // UTF-32 LE before UTF-16 LE: its mark begins with the same two bytes.
  if (starts({0xFF, 0xFE, 0x00, 0x00})) return ByteOrderMark{QStringConverter::Utf32LE, 4};
  if (starts({0x00, 0x00, 0xFE, 0xFF})) return ByteOrderMark{QStringConverter::Utf32BE, 4};
  if (starts({0xFF, 0xFE})) return ByteOrderMark{QStringConverter::Utf16LE, 2};
  if (starts({0xFE, 0xFF})) return ByteOrderMark{QStringConverter::Utf16BE, 2};
  return std::nullopt;
}

// The file's bytes, read into `bytes` as made beforehand for the size the file had (empty when
// not known): filled as far as the file reaches, then grown by whatever it holds beyond.
QByteArray ReadAllBytesInto(const QString& path, QByteArray bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) Throw(file.errorString());
  const qsizetype expected = bytes.size();
  qsizetype filled = 0;
  // A large file is read in stretches side by side; the loop below goes on from where they
  // stopped, and reports a failure there.
  if (expected >= kReadSideBySideFrom && file.handle() >= 0) {
    filled = static_cast<qsizetype>(ReadSideBySide(file.handle(), 0, bytes.data(), expected));
    if (!file.seek(filled)) Throw(file.errorString());
  }
  while (filled < expected) {
    const qint64 got = file.read(bytes.data() + filled, expected - filled);
    if (got < 0) Throw(file.errorString());
    if (got == 0) break;
    filled += got;
  }
  bytes.truncate(filled);
  if (filled == expected) bytes += file.readAll();
  if (file.error() != QFileDevice::NoError) Throw(file.errorString());
  return bytes;
}

QByteArray ReadAllBytes(const QString& path) { return ReadAllBytesInto(path, QByteArray()); }

// UTF-8 unless a byte-order mark names another encoding; the mark is not part of the text.
QString DecodeText(QByteArrayView bytes) {
  const auto mark = FindByteOrderMark(bytes);
  QStringDecoder decoder(mark ? mark->Encoding : QStringConverter::Utf8,
                         QStringConverter::Flag::Stateless);
  return decoder(bytes.sliced(mark ? mark->Length : 0));
}

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return QString();
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

void CreateFolderOrThrow(const QString& path) {
  std::error_code error;
  fs::create_directories(NativePath(path), error);
  if (error) Throw(error);
}

void CreateParentFolder(const QString& path) {
  const QString folder = FolderOf(path);
  if (folder.isEmpty() || QFileInfo(folder).isDir()) return;
  CreateFolderOrThrow(folder);
}

// "*" matches any run of characters, "?" exactly one; everything else matches itself.
bool MatchesPattern(QStringView pattern, QStringView name) {
  qsizetype p = 0;
  qsizetype n = 0;
  qsizetype star = -1;  // the last "*" seen, to retry from when a later part fails
  qsizetype star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' ||
                QStringView(pattern.sliced(p, 1)).compare(name.sliced(n, 1), kFileNameCase) == 0)) {
      ++p;
      ++n;
    } else if (star >= 0) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// Whether a listed entry is a folder (a link to a folder counts as one).
bool IsFolderEntry(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_directory(error);
}

// Lists one folder level: calls `on_entry` with each entry in the order the platform gives them.
template <class F>
void ForEachEntry(const fs::path& folder, F&& on_entry) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) Throw(error);
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) Throw(error);
    on_entry(*it);
  }
  if (error) Throw(error);
}

qsizetype NextLineStart(QByteArrayView bytes, qsizetype pos) {
  const qsizetype size = bytes.size();
  while (pos < size) {
    const char c = bytes[pos];
    if (c == '\n') return pos + 1;
    if (c == '\r') return pos + 1 < size && bytes[pos + 1] == '\n' ? pos + 2 : pos + 1;
    ++pos;
  }
  return size;
}

// Blank as the journal parser sees it: nothing but white space (Unicode white space included).
bool IsBlankLine(QByteArrayView bytes, qsizetype pos) {
  qsizetype end = pos;
  while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
  const QByteArrayView line = bytes.sliced(pos, end - pos);
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') continue;
    if (static_cast<unsigned char>(c) < 0x80) return false;
    const QString text = QString::fromUtf8(line);
    return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isSpace(); });
  }
  return true;
}

// The size from which a whole-file read or write goes to the thread pool. A journal file of tens
// of megabytes takes tens of milliseconds to write and sync, which the calling thread (the
// screens' own, for an edit) must not spend waiting. Below it the work takes well under a
// millisecond, less than the hand-over to the pool and back, and stays in step with the
// caller's other work.
constexpr qint64 kPoolBytes = qint64{1} << 20;

qint64 SizeOnDisk(const QString& path) { return QFileInfo(path).size(); }

// Runs a whole-file read or write and hands back its outcome as a Result with `code`: on the
// thread pool when `large`, else at once. `work` owns what it reads.
template <class T, class F>
QCoro::Task<Result<T>> RunFileWorkAsync(ErrorCode code, bool large, F work) {
  if (!large) co_return Result<T>::Catch(code, work);
  auto guarded = [code, work = std::move(work)]() mutable { return Result<T>::Catch(code, work); };
  QCoro::Task<Result<T>> running = RunOnPoolAsync(std::move(guarded));
  co_return co_await std::move(running);
}

}  // namespace

DesktopFileSystem::DesktopFileSystem(AtomicFileWriter writer) : writer_(std::move(writer)) {}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> DesktopFileSystem::OpenReadAsync(
    QString path, CancellationToken cancel) {
  co_return Result<std::shared_ptr<QIODevice>>::Catch(ErrorCode::FileSystem::OpenRead, [&] {
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) Throw(file->errorString());
    return std::shared_ptr<QIODevice>(std::move(file));
  });
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> DesktopFileSystem::OpenWriteAsync(
    QString path, CancellationToken cancel) {
  co_return Result<std::shared_ptr<QIODevice>>::Catch(ErrorCode::FileSystem::OpenWrite, [&] {
    CreateParentFolder(path);
    auto file = std::make_shared<QFile>(path);
    // QFile truncates a file opened write-only; read-write keeps the old bytes, which the
    // caller then overwrites from byte 0.
    if (!file->open(QIODevice::ReadWrite)) Throw(file->errorString());
    return std::shared_ptr<QIODevice>(std::move(file));
  });
}

QCoro::Task<Result<QString>> DesktopFileSystem::ReadAllTextAsync(QString path,
                                                                 CancellationToken cancel) {
  const bool large = SizeOnDisk(path) >= kPoolBytes;
  auto work = [path = std::move(path), cancel = std::move(cancel)] {
    cancel.ThrowIfCancellationRequested();
    QString text = DecodeText(ReadAllBytes(path));
    cancel.ThrowIfCancellationRequested();
    return text;
  };
  co_return co_await RunFileWorkAsync<QString>(ErrorCode::FileSystem::ReadAllText, large,
                                               std::move(work));
}

QCoro::Task<Result<Unit>> DesktopFileSystem::WriteAllTextAsync(QString path, QString content,
                                                               CancellationToken cancel) {
  const bool large = content.size() >= kPoolBytes;
  auto work = [writer = writer_, path = std::move(path), content = std::move(content),
               cancel = std::move(cancel)] {
    cancel.ThrowIfCancellationRequested();
    CreateParentFolder(path);
    writer.Write(path, content.toUtf8());
  };
  co_return co_await RunFileWorkAsync<Unit>(ErrorCode::FileSystem::WriteAllText, large,
                                            std::move(work));
}

QCoro::Task<Result<QByteArray>> DesktopFileSystem::ReadAllBytesAsync(QString path,
                                                                     CancellationToken cancel) {
  const qint64 size = SizeOnDisk(path);
  const bool large = size >= kPoolBytes;
  // A large file's buffer is made here: this thread's allocator hands back the pages of the last
  // one it let go of, where a pool thread would fault fresh pages in one by one (a tenth of a
  // millisecond per megabyte).
  QByteArray buffer = large ? QByteArray(size, Qt::Uninitialized) : QByteArray();
  AdviseLargePages(buffer.constData(), static_cast<std::size_t>(buffer.size()));
  auto work = [path = std::move(path), buffer = std::move(buffer),
               cancel = std::move(cancel)]() mutable {
    cancel.ThrowIfCancellationRequested();
    return ReadAllBytesInto(path, std::move(buffer));
  };
  co_return co_await RunFileWorkAsync<QByteArray>(ErrorCode::FileSystem::ReadAllText, large,
                                                  std::move(work));
}

QCoro::Task<Result<Unit>> DesktopFileSystem::WriteAllBytesAsync(QString path, QByteArray content,
                                                                CancellationToken cancel) {
  const bool large = content.size() >= kPoolBytes;
  auto work = [writer = writer_, path = std::move(path), content = std::move(content),
               cancel = std::move(cancel)] {
    cancel.ThrowIfCancellationRequested();
    CreateParentFolder(path);
    writer.Write(path, content);
  };
  co_return co_await RunFileWorkAsync<Unit>(ErrorCode::FileSystem::WriteAllText, large,
                                            std::move(work));
}

QCoro::Task<Result<Unit>> DesktopFileSystem::AppendTextAsync(QString path, QString content,
                                                             CancellationToken cancel) {
  const bool large = SizeOnDisk(path) + content.size() >= kPoolBytes;
  auto work = [writer = writer_, path = std::move(path), content = std::move(content),
               cancel = std::move(cancel)] {
    cancel.ThrowIfCancellationRequested();
    // The whole file is replaced at once, so a failure part-way (a full disk, a crash) never
    // leaves a cut-off record at its end.
    QByteArray bytes = QFileInfo(path).isFile() ? ReadAllBytes(path) : QByteArray();
    const auto mark = FindByteOrderMark(bytes);
    if (!mark || mark->Encoding == QStringConverter::Utf8) {
      bytes += content.toUtf8();
    } else {
      // A UTF-16 or UTF-32 file takes the text in its own encoding.
      QStringEncoder encoder(mark->Encoding);
      const QByteArray encoded = encoder(content);
      if (encoder.hasError()) {
        Throw(QStringLiteral("The text cannot be written in the encoding of ") + path);
      }
      bytes += encoded;
    }
    cancel.ThrowIfCancellationRequested();
    writer.Write(path, bytes);
  };
  co_return co_await RunFileWorkAsync<Unit>(ErrorCode::FileSystem::AppendText, large,
                                            std::move(work));
}

QCoro::Task<Result<Unit>> DesktopFileSystem::SeekWriteAsync(QString path, qint64 offset,
                                                            QString content,
                                                            CancellationToken cancel) {
  const bool large = SizeOnDisk(path) >= kPoolBytes;
  auto work = [writer = writer_, path = std::move(path), offset, content = std::move(content),
               cancel = std::move(cancel)] {
    cancel.ThrowIfCancellationRequested();
    const QByteArray raw = ReadAllBytes(path);
    const auto mark = FindByteOrderMark(raw);
    const auto check_offset = [&](qsizetype size) {
      if (offset < 0 || offset > size) {
        Throw(QStringLiteral("Offset %1 is outside the file (%2 bytes)").arg(offset).arg(size));
      }
    };

    QByteArray result;
    if (!mark || mark->Encoding == QStringConverter::Utf8) {
      // Splice the raw bytes: everything outside the block, a byte-order mark and any invalid
      // UTF-8 included, is written back unchanged.
      const qsizetype skipped = mark ? mark->Length : 0;
      const QByteArrayView body = QByteArrayView(raw).sliced(skipped);
      check_offset(body.size());
      const qint64 end = FindTransactionEnd(body, offset);
      // The new block takes the file's line breaks, so a CRLF file stays CRLF.
      const QByteArray replacement = WithLineEnding(content.toUtf8(), LineEndingAt(body, offset));
      result.reserve(raw.size() - (end - offset) + replacement.size());
      result.append(QByteArrayView(raw).first(skipped + offset));
      result.append(replacement);
      result.append(body.sliced(end));
    } else {
      // A UTF-16 or UTF-32 file: offsets count its UTF-8 form (as the parser reads it), and the
      // spliced text goes back in the file's own encoding, with its byte-order mark.
      const QByteArray body = DecodeText(raw).toUtf8();
      check_offset(body.size());
      const qint64 end = FindTransactionEnd(body, offset);
      const QByteArray replacement = WithLineEnding(content.toUtf8(), LineEndingAt(body, offset));
      const QByteArray spliced = body.first(offset) + replacement + body.sliced(end);
      QStringEncoder encoder(mark->Encoding, QStringConverter::Flag::WriteBom);
      result = encoder(QString::fromUtf8(spliced));
    }
    cancel.ThrowIfCancellationRequested();
    writer.Write(path, result);
  };
  co_return co_await RunFileWorkAsync<Unit>(ErrorCode::FileSystem::SeekWrite, large,
                                            std::move(work));
}

QCoro::Task<Result<bool>> DesktopFileSystem::FileExistsAsync(QString path,
                                                             CancellationToken cancel) {
  co_return Result<bool>::Catch(ErrorCode::FileSystem::FileExists,
                                [&] { return QFileInfo(path).isFile(); });
}

QCoro::Task<Result<bool>> DesktopFileSystem::FolderExistsAsync(QString path,
                                                               CancellationToken cancel) {
  co_return Result<bool>::Catch(ErrorCode::FileSystem::FolderExists,
                                [&] { return QFileInfo(path).isDir(); });
}

QCoro::Task<Result<Unit>> DesktopFileSystem::CreateFolderAsync(QString path,
                                                               CancellationToken cancel) {
  co_return Result<Unit>::Catch(ErrorCode::FileSystem::CreateFolder,
                                [&] { CreateFolderOrThrow(path); });
}

QCoro::Task<Result<Unit>> DesktopFileSystem::DeleteAsync(QString path, CancellationToken cancel) {
  co_return Result<Unit>::Catch(ErrorCode::FileSystem::Delete, [&] {
    // Only a file is ever deleted; a folder or nothing at the path leaves it as it is.
    if (!QFileInfo(path).isFile()) return;
    WriteFaults::BeforeWrite(path);
    QFile file(path);
    if (!file.remove()) Throw(file.errorString());
  });
}

QCoro::Task<Result<QStringList>> DesktopFileSystem::ListFilesAsync(QString folder, QString pattern,
                                                                   CancellationToken cancel) {
  co_return Result<QStringList>::Catch(ErrorCode::FileSystem::ListFiles, [&] {
    QStringList files;
    // Each folder's files, then its subfolders in turn (breadth first). Links to folders are
    // not followed, so a link cycle cannot loop.
    std::deque<fs::path> pending{NativePath(folder)};
    while (!pending.empty()) {
      const fs::path current = std::move(pending.front());
      pending.pop_front();
      ForEachEntry(current, [&](const fs::directory_entry& entry) {
        if (IsFolderEntry(entry)) {
          std::error_code error;
          if (!entry.is_symlink(error)) pending.push_back(entry.path());
          return;
        }
        if (MatchesPattern(pattern, FromNativePath(entry.path().filename()))) {
          files.append(FromNativePath(entry.path()));
        }
      });
    }
    return files;
  });
}

QCoro::Task<Result<std::vector<DirectoryEntry>>> DesktopFileSystem::ListDirectoryAsync(
    QString folder, CancellationToken cancel) {
  co_return Result<std::vector<DirectoryEntry>>::Catch(ErrorCode::FileSystem::ListDirectory, [&] {
    std::vector<DirectoryEntry> folders;
    std::vector<DirectoryEntry> files;
    ForEachEntry(NativePath(folder), [&](const fs::directory_entry& entry) {
      const bool is_folder = IsFolderEntry(entry);
      (is_folder ? folders : files)
          .push_back(DirectoryEntry{FromNativePath(entry.path().filename()),
                                    FromNativePath(entry.path()), is_folder});
    });
    folders.insert(folders.end(), std::make_move_iterator(files.begin()),
                   std::make_move_iterator(files.end()));
    return folders;
  });
}

QCoro::Task<QString> DesktopFileSystem::SaveFileToDeviceAsync(QString file_name, QString content) {
  const QString folder = QDir(QDir::homePath()).filePath(QStringLiteral("Downloads/quintavel"));
  CreateFolderOrThrow(folder);
  const QString path = QDir(folder).filePath(file_name);
  writer_.Write(path, content.toUtf8());
  co_return path;
}

qint64 DesktopFileSystem::FindTransactionEnd(QByteArrayView bytes, qint64 start) {
  const qsizetype size = bytes.size();
  // The header line is part of the block whatever it holds.
  qsizetype pos = NextLineStart(bytes, std::clamp<qsizetype>(start, 0, size));
  bool after_blank = false;
  while (pos < size) {
    const qsizetype next = NextLineStart(bytes, pos);
    if (IsBlankLine(bytes, pos)) {
      after_blank = true;
    } else {
      const bool indented = bytes[pos] == ' ' || bytes[pos] == '\t';
      if (!indented || after_blank) return pos;
    }
    pos = next;
  }
  return size;
}

}  // namespace quintavel
