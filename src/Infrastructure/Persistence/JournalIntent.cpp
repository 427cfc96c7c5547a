#include "Infrastructure/Persistence/JournalIntent.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/AtomicFileWriter.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/FileSystem/WriteFaults.h"

namespace quintavel {

namespace {

// Logs written now end each entry with a 64-bit checksum and may name kept originals; logs of the
// earlier forms (copies only; the first with SHA-256) are still read, so a change interrupted
// before an update is undone after it.
constexpr char kMagic[] = "quintavel-intent 3\n";
constexpr char kCopyMagic[] = "quintavel-intent 2\n";
constexpr char kShaMagic[] = "quintavel-intent 1\n";
constexpr qsizetype kMagicLength = sizeof(kMagic) - 1;
static_assert(sizeof(kShaMagic) == sizeof(kMagic) && sizeof(kCopyMagic) == sizeof(kMagic));

// MurmurHash64A over the bytes read as little-endian words. It only has to tell a torn or
// damaged entry from a whole one, and it reads a file of many megabytes in a few milliseconds,
// where SHA-256 took tens on every first change of a large journal file.
QByteArray Checksum(QByteArrayView bytes) {
  constexpr quint64 kM = 0xc6a4a7935bd1e995ull;
  constexpr int kR = 47;
  const auto size = static_cast<quint64>(bytes.size());
  quint64 h = 0x8445d61a4e774912ull ^ (size * kM);
  const char* data = bytes.data();
  const qsizetype words = bytes.size() / 8;
  for (qsizetype i = 0; i < words; ++i) {
    quint64 k = qFromLittleEndian<quint64>(data + 8 * i);
    k *= kM;
    k ^= k >> kR;
    k *= kM;
    h ^= k;
    h *= kM;
  }
  const qsizetype tail = bytes.size() % 8;
  if (tail > 0) {
    quint64 k = 0;
    for (qsizetype i = tail - 1; i >= 0; --i) {
      k = (k << 8) | static_cast<unsigned char>(data[8 * words + i]);
    }
    h ^= k;
    h *= kM;
  }
  h ^= h >> kR;
  h *= kM;
  h ^= h >> kR;
  char out[8];
  qToLittleEndian(h, out);
  return QByteArray(out, 8);
}

QByteArray Sha256(QByteArrayView bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

void AppendNumber(QByteArray& out, quint64 value) {
  char bytes[8];
  qToLittleEndian(value, bytes);
  out.append(bytes, 8);
}

bool ReadNumber(const QByteArray& in, qsizetype& pos, quint64& value) {
  if (in.size() - pos < 8) return false;
  value = qFromLittleEndian<quint64>(in.constData() + pos);
  pos += 8;
  return true;
}

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return QStringLiteral(".");
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

[[noreturn]] void Fail(const QString& what, const QString& path, const QString& why) {
  throw Exception(what + QStringLiteral(" ") + path + QStringLiteral(": ") + why);
}

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The whole file, or none when it cannot be read.
std::optional<QByteArray> ReadWhole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

// Whether the two names are one file (the same inode on the same device).
bool SameFile(const QString& a, const QString& b) {
#ifdef Q_OS_UNIX
  struct stat first {};
  struct stat second {};
  if (::stat(QFile::encodeName(a).constData(), &first) != 0) return false;
  if (::stat(QFile::encodeName(b).constData(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#else
  (void)a;
  (void)b;
  return false;
#endif
}

}  // namespace

QString JournalIntent::LogPathFor(const QString& journal_folder) {
  const QDir folder(journal_folder.isEmpty() ? QStringLiteral(".") : journal_folder);
  if (QFileInfo(folder.filePath(QStringLiteral(".git"))).isDir()) {
    return folder.filePath(QStringLiteral(".git/quintavel-intent"));
  }
  return folder.filePath(QStringLiteral(".quintavel-intent"));
}

QString JournalIntent::KeptFolderFor(const QString& journal_folder) {
  return LogPathFor(journal_folder) + QStringLiteral(".kept");
}

JournalIntent::JournalIntent(QString journal_folder)
    : folder_(std::move(journal_folder)), log_path_(LogPathFor(folder_)) {}

QStringList JournalIntent::ProtectedFiles() const {
  QStringList files;
  for (const Entry& entry : entries_) files.append(QDir(folder_).filePath(entry.Relative));
  return files;
}

QByteArray JournalIntent::Encode(const Entry& entry) {
  QByteArray out;
  const QByteArray path = entry.Relative.toUtf8();
  const bool kept = !entry.Kept.isEmpty();
  out.append(kept ? 'K' : 'E');
  AppendNumber(out, static_cast<quint64>(path.size()));
  out.append(path);
  out.append(entry.Existed ? '1' : '0');
  if (kept) {
    const QByteArray name = entry.Kept.toUtf8();
    AppendNumber(out, static_cast<quint64>(name.size()));
    out.append(name);
    AppendNumber(out, entry.Size);
    out.append(entry.Check);
  } else {
    AppendNumber(out, static_cast<quint64>(entry.Bytes.size()));
    out.append(entry.Bytes);
  }
  out.append(Checksum(out));
  return out;
}

std::vector<JournalIntent::Entry> JournalIntent::Decode(const QByteArray& log) {
  std::vector<Entry> entries;
  const bool sha = log.startsWith(QByteArrayView(kShaMagic, kMagicLength));
  const bool copies = log.startsWith(QByteArrayView(kCopyMagic, kMagicLength));
  if (!sha && !copies && !log.startsWith(QByteArrayView(kMagic, kMagicLength))) return entries;
  const qsizetype check_length = sha ? 32 : 8;
  const auto check = sha ? Sha256 : Checksum;
  qsizetype pos = kMagicLength;
  while (pos < log.size()) {
    const qsizetype start = pos;
    const char tag = log[pos++];
    const bool kept = tag == 'K' && !sha && !copies;
    if (tag != 'E' && !kept) break;
    quint64 path_length = 0;
    if (!ReadNumber(log, pos, path_length) || path_length > quint64(log.size() - pos)) break;
    Entry entry;
    entry.Relative = QString::fromUtf8(log.constData() + pos, qsizetype(path_length));
    pos += qsizetype(path_length);
    if (pos >= log.size()) break;
    entry.Existed = log[pos++] == '1';
    quint64 length = 0;
    if (!ReadNumber(log, pos, length) || length > quint64(log.size() - pos)) break;
    if (kept) {
      entry.Kept = QString::fromUtf8(log.constData() + pos, qsizetype(length));
      pos += qsizetype(length);
      if (!ReadNumber(log, pos, entry.Size) || log.size() - pos < 8) break;
      entry.Check = log.mid(pos, 8);
      pos += 8;
    } else {
      entry.Bytes = log.mid(pos, qsizetype(length));
      pos += qsizetype(length);
    }
    if (log.size() - pos < check_length) break;
    if (check(QByteArrayView(log).sliced(start, pos - start)) !=
        QByteArrayView(log).sliced(pos, check_length)) {
      break;
    }
    pos += check_length;
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool JournalIntent::KeepOriginal(const QString& path, Entry& entry) {
#ifdef Q_OS_UNIX
  const QString folder = KeptFolderFor(folder_);
  if (!QDir().mkpath(folder)) return false;
  const QString name = QString::number(entries_.size());
  const QString kept = folder + u'/' + name;
  WriteFaults::BeforeWrite(kept);
  QFile::remove(kept);
  if (::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0) {
    return false;
  }
  // Read through the kept name: what it holds is what will be put back.
  const std::optional<QByteArray> bytes = ReadWhole(kept);
  if (!bytes || !SyncFolder(folder)) {
    QFile::remove(kept);
    if (!bytes) Fail(QStringLiteral("Cannot read"), path, QStringLiteral("the file went away"));
    return false;
  }
  entry.Kept = name;
  entry.Size = static_cast<quint64>(bytes->size());
  entry.Check = Checksum(*bytes);
  return true;
#else
  (void)path;
  (void)entry;
  return false;
#endif
}

void JournalIntent::Protect(const QString& path, bool in_place) {
  const QString relative = QDir(folder_).relativeFilePath(path);
  const bool known = std::any_of(entries_.cbegin(), entries_.cend(),
                                 [&](const Entry& entry) { return entry.Relative == relative; });
  if (known) return;

  Entry entry;
  entry.Relative = relative;
  const QFileInfo info(path);
  entry.Existed = info.exists();
  // Originals kept before are stale: no log names them.
  if (entries_.empty()) RemoveKept(folder_);
  // A link is followed by the writes, so its target's bytes are copied rather than kept.
  if (entry.Existed &&
      (in_place || !info.isFile() || info.isSymLink() || !KeepOriginal(path, entry))) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      Fail(QStringLiteral("Cannot read"), path, file.errorString());
    }
    entry.Bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      Fail(QStringLiteral("Cannot read"), path, file.errorString());
    }
  }

  QByteArray record = entries_.empty() ? QByteArray(kMagic, kMagicLength) : QByteArray();
  record += Encode(entry);
  WriteFaults::BeforeWrite(log_path_);
  QFile log(log_path_);
  const bool created = entries_.empty();
  if (!log.open(created ? (QIODevice::WriteOnly | QIODevice::Truncate)
                        : (QIODevice::WriteOnly | QIODevice::Append))) {
    Fail(QStringLiteral("Cannot record the change in"), log_path_, log.errorString());
  }
  if (log.write(record) != record.size() || !SyncFile(log)) {
    const QString why = log.errorString();
    if (!entry.Kept.isEmpty()) QFile::remove(KeptFolderFor(folder_) + u'/' + entry.Kept);
    // Cut back what did land, so the log stays readable to its end.
    log.close();
    if (created) {
      QFile::remove(log_path_);
    } else {
      QFile::resize(log_path_, log_size_);
    }
    Fail(QStringLiteral("Cannot record the change in"), log_path_, why);
  }
  log.close();
  // The log's name must be on disk before the first file changes.
  if (created) SyncFolder(FolderOf(log_path_));
  log_size_ += record.size();
  entries_.push_back(std::move(entry));
}

void JournalIntent::Restore(const QString& journal_folder, const std::vector<Entry>& entries,
                            QStringList* notes) {
  const QDir folder(journal_folder);
  const QString kept_folder = KeptFolderFor(journal_folder);
  // Every file is tried, so one that cannot be put back keeps no other from it; the first
  // failure is reported after.
  std::optional<QString> failed;
  // Last recorded first, so a file recorded twice (which Protect avoids) ends as first seen.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const QString path = QDir::cleanPath(folder.filePath(it->Relative));
    try {
      if (!ResolvesInside(path, journal_folder)) {
        Fail(QStringLiteral("Refusing to restore a file outside the journal folder:"), path,
             journal_folder);
      }
      if (!it->Kept.isEmpty()) {
        const QString kept = kept_folder + u'/' + it->Kept;
        // Gone: an earlier attempt already renamed it into place.
        if (!QFileInfo(kept).isFile()) continue;
        // Still a second name of the file itself: the operation never replaced it, so there is
        // nothing to put back (whatever was written to it in place since stays).
        if (SameFile(kept, path)) {
          QFile::remove(kept);
          continue;
        }
        const std::optional<QByteArray> bytes = ReadWhole(kept);
        if (!bytes || static_cast<quint64>(bytes->size()) != it->Size ||
            Checksum(*bytes) != it->Check) {
          // The original itself was changed since (written to in place under its kept name):
          // neither version is surely the right one, so the file stays and the kept one is put
          // where the user can take it back.
          const QString aside = AsideFolderFor(journal_folder) + u'/' + it->Relative;
          QDir().mkpath(FolderOf(aside));
          QFile::remove(aside);
          if (std::rename(QFile::encodeName(kept).constData(),
                          QFile::encodeName(aside).constData()) != 0) {
            Fail(QStringLiteral("The kept original of"), path,
                 QStringLiteral("was changed since and cannot be set aside: ") + ErrnoText());
          }
          if (notes) {
            notes->append(
                QStringLiteral("%1 was changed after a change to it was interrupted, so it was "
                               "left as it is. Its earlier version is kept at %2: to go back to "
                               "it, put that file in its place.")
                    .arg(path, aside));
          }
          continue;
        }
        WriteFaults::BeforeWrite(path);
        QDir().mkpath(FolderOf(path));
        // A rename needs no free space: the kept name already holds the blocks.
        if (std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(path).constData()) !=
            0) {
          Fail(QStringLiteral("Cannot put back"), path, ErrnoText());
        }
        if (!SyncFolder(FolderOf(path))) {
          Fail(QStringLiteral("Cannot make durable the restored"), path, ErrnoText());
        }
      } else if (it->Existed) {
        const QFileInfo info(path);
        if (info.isFile()) {
          QFile current(path);
          if (current.open(QIODevice::ReadOnly) && current.readAll() == it->Bytes) continue;
        }
        AtomicFileWriter().Write(path, it->Bytes);
      } else if (QFileInfo(path).isFile()) {
        WriteFaults::BeforeWrite(path);
        QFile file(path);
        if (!file.remove()) Fail(QStringLiteral("Cannot remove"), path, file.errorString());
        SyncFolder(FolderOf(path));
      }
    } catch (const std::exception& error) {
      if (!failed) failed = QString::fromUtf8(error.what());
    }
  }
  if (failed) throw Exception(*failed);
}

void JournalIntent::RemoveKept(const QString& journal_folder) {
  const QString kept_folder = KeptFolderFor(journal_folder);
  // Left behind they only cost space, and the next operation clears them.
  if (QFileInfo(kept_folder).isDir()) QDir(kept_folder).removeRecursively();
}

void JournalIntent::RemoveLog(const QString& log_path) {
  if (!QFileInfo::exists(log_path)) return;
  WriteFaults::BeforeWrite(log_path, /*can_fail=*/false);
  QFile log(log_path);
  if (!log.remove()) Fail(QStringLiteral("Cannot remove"), log_path, log.errorString());
  SyncFolder(FolderOf(log_path));
}

void JournalIntent::RollBack() {
  if (entries_.empty()) return;
  try {
    Restore(folder_, entries_);
  } catch (...) {
    // The log is all that can still put the rest back: it stays, and this operation no longer
    // owns it.
    entries_.clear();
    log_size_ = 0;
    throw;
  }
  RemoveLog(log_path_);
  entries_.clear();
  log_size_ = 0;
  RemoveKept(folder_);
}

void JournalIntent::Finish() {
  if (entries_.empty()) return;
  RemoveLog(log_path_);
  entries_.clear();
  log_size_ = 0;
  RemoveKept(folder_);
}

QString JournalIntent::AsideFolderFor(const QString& journal_folder) {
  return LogPathFor(journal_folder) + QStringLiteral(".changed-since");
}

QStringList JournalIntent::Recover(const QString& journal_folder, QStringList* notes) {
  const QString log_path = LogPathFor(journal_folder);
  if (!QFileInfo::exists(log_path)) {
    RemoveKept(journal_folder);
    return {};
  }
  QFile log(log_path);
  if (!log.open(QIODevice::ReadOnly)) {
    Fail(QStringLiteral("Cannot read the record of an interrupted change"), log_path,
         log.errorString());
  }
  const std::vector<Entry> entries = Decode(log.readAll());
  log.close();
  Restore(journal_folder, entries, notes);
  RemoveLog(log_path);
  RemoveKept(journal_folder);
  QStringList restored;
  for (const Entry& entry : entries) restored.append(QDir(journal_folder).filePath(entry.Relative));
  return restored;
}

}  // namespace quintavel
