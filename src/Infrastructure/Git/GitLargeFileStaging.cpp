#include "Infrastructure/Git/GitLargeFileStaging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "Common/Exceptions.h"
#include "Infrastructure/Git/GitInternals.h"

namespace quintavel::git {

namespace {

// What deflate may look back over: a part primed with this much of the text before it
// compresses as well as it would inside one stream.
constexpr qsizetype kWindowBytes = 32 * 1024;
constexpr int kMaxParts = 8;

struct CompressedPart {
  QByteArray bytes;
  uLong adler = 0;
  qsizetype length = 0;
};

// One part of the raw deflate stream: `prefix` (the object's header, for the first part) and
// `text`, primed with `window`; the last part ends the stream, any other ends on a byte
// boundary with the stream left open.
CompressedPart CompressPart(QByteArrayView prefix, QByteArrayView text, QByteArrayView window,
                            bool last) {
  z_stream stream{};
  // Raw deflate: the parts share one zlib header and trailer, written around them.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw Exception(QStringLiteral("Cannot start compressing a blob"));
  }
  struct End {
    z_stream* stream;
    ~End() { deflateEnd(stream); }
  } end{&stream};
  if (!window.isEmpty() &&
      deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(window.data()),
                           static_cast<uInt>(window.size())) != Z_OK) {
    throw Exception(QStringLiteral("Cannot start compressing a blob"));
  }
  CompressedPart part;
  part.length = prefix.size() + text.size();
  // zlib's checksum starts again from a null buffer: only bytes are summed.
  part.adler = 1;
  for (const QByteArrayView bytes : {prefix, text}) {
    if (!bytes.isEmpty()) {
      part.adler = adler32_z(part.adler, reinterpret_cast<const Bytef*>(bytes.data()),
                             static_cast<z_size_t>(bytes.size()));
    }
  }
  // Room for the whole part in one call, as a rule (a flush's marker and the final block
  // included); grown if the text would not fit.
  part.bytes.resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(part.length))) +
                    64);
  qsizetype written = 0;
  auto run = [&](QByteArrayView input, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    for (;;) {
      if (written == part.bytes.size()) part.bytes.resize(part.bytes.size() * 2);
      stream.next_out = reinterpret_cast<Bytef*>(part.bytes.data() + written);
      stream.avail_out = static_cast<uInt>(part.bytes.size() - written);
      const int status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) throw Exception(QStringLiteral("Cannot compress a blob"));
      written = part.bytes.size() - stream.avail_out;
      if (flush == Z_FINISH ? status == Z_STREAM_END
                            : stream.avail_in == 0 && stream.avail_out != 0) {
        return;
      }
    }
  };
  if (!prefix.isEmpty()) run(prefix, Z_NO_FLUSH);
  run(text, last ? Z_FINISH : Z_SYNC_FLUSH);
  part.bytes.truncate(written);
  return part;
}

QByteArray ObjectHeader(qsizetype length) {
  return QByteArrayLiteral("blob ") + QByteArray::number(length) + '\0';
}

QString SystemError(const char* what, const QByteArray& path) {
  return QStringLiteral("%1 '%2': %3")
      .arg(QString::fromUtf8(what), QString::fromUtf8(path), QString::fromUtf8(strerror(errno)));
}

struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The whole file behind `fd` of `length` bytes; nothing when it turns out to hold another length.
std::optional<QByteArray> ReadWhole(int fd, qsizetype length) {
  QByteArray bytes(length, Qt::Uninitialized);
  qsizetype done = 0;
  while (done < length) {
    const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(length - done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += got;
  }
  char probe;
  ssize_t more;
  do {
    more = ::read(fd, &probe, 1);
  } while (more < 0 && errno == EINTR);
  if (more != 0) return std::nullopt;
  return bytes;
}

bool SameStat(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_ino == b.st_ino && a.st_mode == b.st_mode &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Writes `object` as the loose object `id`: into a temporary file in its folder, read-only, then
// given its name, never replacing an object already there (the same name holds the same
// content). Not synced to disk, as libgit2 writes its own objects.
// The folder of the loose object `id` and its file's path.
std::pair<QByteArray, QByteArray> LooseObjectPath(git_repository* repository, const git_oid& id) {
  git_buf objects = GIT_BUF_INIT;
  Check(git_repository_item_path(&objects, repository, GIT_REPOSITORY_ITEM_OBJECTS));
  QByteArray folder(objects.ptr, static_cast<qsizetype>(objects.size));
  git_buf_dispose(&objects);
  if (!folder.endsWith('/')) folder += '/';
  const QByteArray sha = OidToSha(id).toLatin1();
  folder += sha.left(2);
  QByteArray name = folder + '/' + sha.mid(2);
  return {std::move(folder), std::move(name)};
}

void WriteLooseObject(git_repository* repository, const git_oid& id, const QByteArray& object) {
  const auto [folder, name] = LooseObjectPath(repository, id);
  if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST) {
    throw Exception(SystemError("Cannot make the object folder", folder));
  }
  QByteArray temporary = folder + "/tmp_obj_XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw Exception(SystemError("Cannot make an object file in", folder));
  bool named = false;
  struct Remove {
    const QByteArray& path;
    const bool& named;
    ~Remove() {
      if (!named) ::unlink(path.constData());
    }
  } remove_unless_named{temporary, named};
  {
    FileCloser closer{fd};
    qsizetype done = 0;
    while (done < object.size()) {
      const ssize_t put =
          ::write(fd, object.constData() + done, static_cast<size_t>(object.size() - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) throw Exception(SystemError("Cannot write the object file", temporary));
      done += put;
    }
    if (::fchmod(fd, 0444) != 0) {
      throw Exception(SystemError("Cannot make read-only the object file", temporary));
    }
    closer.fd = -1;
    if (::close(fd) != 0) throw Exception(SystemError("Cannot write the object file", temporary));
  }
  if (::link(temporary.constData(), name.constData()) == 0 || errno == EEXIST) {
    ::unlink(temporary.constData());
    named = true;
    return;
  }
  // A file store without hard links: the name is given by renaming.
  if (::rename(temporary.constData(), name.constData()) != 0) {
    throw Exception(SystemError("Cannot name the object file", name));
  }
  named = true;
}

}  // namespace

QByteArray CompressLooseBlob(QByteArrayView content, int parts, qsizetype part_bytes) {
  const QByteArray header = ObjectHeader(content.size());
  const qsizetype length = content.size();
  const int count = static_cast<int>(
      std::clamp<qsizetype>(length / std::max<qsizetype>(part_bytes, 1), 1, std::max(parts, 1)));
  auto bounds = [&](int index) { return length * index / count; };
  auto compress = [&](int index) {
    const qsizetype begin = bounds(index);
    const qsizetype window = std::min(begin, kWindowBytes);
    return CompressPart(index == 0 ? QByteArrayView(header) : QByteArrayView(),
                        content.sliced(begin, bounds(index + 1) - begin),
                        content.sliced(begin - window, window), index == count - 1);
  };
  std::vector<std::future<CompressedPart>> others;
  for (int index = 1; index < count; ++index) {
    others.push_back(std::async(std::launch::async, compress, index));
  }
  std::vector<CompressedPart> done;
  done.push_back(compress(0));
  for (std::future<CompressedPart>& other : others) done.push_back(other.get());

  qsizetype total = 2 + 4;
  for (const CompressedPart& part : done) total += part.bytes.size();
  QByteArray object;
  object.reserve(total);
  // zlib's header for a 32 KB window at the fastest level, as git and libgit2 write it.
  object.append('\x78').append('\x01');
  uLong adler = 1;
  for (const CompressedPart& part : done) {
    object.append(part.bytes);
    adler = adler32_combine(adler, part.adler, static_cast<z_off_t>(part.length));
  }
  for (int shift = 24; shift >= 0; shift -= 8) object.append(static_cast<char>(adler >> shift));
  return object;
}

bool StageLargeFile(git_repository* repository, git_index* index, const char* path) {
  const git_index_entry* known = git_index_get_bypath(index, path, 0);
  if (!known || known->mode != GIT_FILEMODE_BLOB) return false;
  git_filter_list* filters = nullptr;
  Check(git_filter_list_load(&filters, repository, nullptr, path, GIT_FILTER_TO_ODB,
                             GIT_FILTER_DEFAULT));
  if (filters) {
    git_filter_list_free(filters);
    return false;
  }
  const QByteArray full = QByteArray(git_repository_workdir(repository)) + path;
  // Not following a link: a link is staged as one, by libgit2.
  FileCloser file{::open(full.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (file.fd < 0) return false;
  struct stat before {};
  if (::fstat(file.fd, &before) != 0 || !S_ISREG(before.st_mode) || (before.st_mode & 0111) != 0 ||
      before.st_size < kLargeFileBytes || before.st_size > INT32_MAX) {
    return false;
  }
  const std::optional<QByteArray> content = ReadWhole(file.fd, before.st_size);
  struct stat after {};
  // Written to while it was read: libgit2 stages it as it stands then.
  if (!content || ::fstat(file.fd, &after) != 0 || !SameStat(before, after)) return false;

  // The name is the hash of the whole object, made while the parts are compressed.
  std::future<git_oid> hashed = std::async(std::launch::async, [&content] {
    git_oid id;
    Check(git_odb_hash(&id, content->constData(), static_cast<size_t>(content->size()),
                       GIT_OBJECT_BLOB));
    return id;
  });
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  const QByteArray object =
      CompressLooseBlob(*content, static_cast<int>(std::min<unsigned>(threads, kMaxParts)));
  const git_oid id = hashed.get();

  git_odb* raw_odb = nullptr;
  Check(git_repository_odb(&raw_odb, repository));
  const bool present = git_odb_exists(raw_odb, &id) == 1;
  git_odb_free(raw_odb);
  if (present) {
    // Kept from a cleanup of old unreferenced objects, as libgit2 and git do (a packed one has
    // no file of its own to touch).
    ::utimes(LooseObjectPath(repository, id).second.constData(), nullptr);
  } else {
    WriteLooseObject(repository, id, object);
  }

  // The entry as libgit2 makes it from the file's stat data (the device field from st_rdev, as
  // it reads it back when comparing the folder with the index).
  git_index_entry entry{};
  const bool nanoseconds = (git_libgit2_features() & GIT_FEATURE_NSEC) != 0;
  entry.ctime.seconds = static_cast<int32_t>(after.st_ctim.tv_sec);
  entry.ctime.nanoseconds = nanoseconds ? static_cast<uint32_t>(after.st_ctim.tv_nsec) : 0;
  entry.mtime.seconds = static_cast<int32_t>(after.st_mtim.tv_sec);
  entry.mtime.nanoseconds = nanoseconds ? static_cast<uint32_t>(after.st_mtim.tv_nsec) : 0;
  entry.dev = static_cast<uint32_t>(after.st_rdev);
  entry.ino = static_cast<uint32_t>(after.st_ino);
  entry.mode = GIT_FILEMODE_BLOB;
  entry.uid = after.st_uid;
  entry.gid = after.st_gid;
  entry.file_size = static_cast<uint32_t>(after.st_size);
  entry.id = id;
  entry.path = path;
  Check(git_index_add(index, &entry));
  return true;
}

}  // namespace quintavel::git
