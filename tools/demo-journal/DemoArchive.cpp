#include "DemoArchive.h"

#include <git2.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace demo {

namespace {

struct LibGit2Session {
  LibGit2Session() { git_libgit2_init(); }
  ~LibGit2Session() { git_libgit2_shutdown(); }
  LibGit2Session(const LibGit2Session&) = delete;
  LibGit2Session& operator=(const LibGit2Session&) = delete;
};

const char* const kAuthorName = "Sam Rivera";
const char* const kAuthorEmail = "sam.rivera@example.com";

void Check(int code, const char* what) {
  if (code >= 0) return;
  const git_error* error = git_error_last();
  throw std::runtime_error(std::string(what) + ": " + (error ? error->message : "libgit2 error"));
}

template <class T, void (*Free)(T*)>
struct GitDeleter {
  void operator()(T* object) const { Free(object); }
};
using Repository = std::unique_ptr<git_repository, GitDeleter<git_repository, git_repository_free>>;
using TreeBuilder =
    std::unique_ptr<git_treebuilder, GitDeleter<git_treebuilder, git_treebuilder_free>>;
using Tree = std::unique_ptr<git_tree, GitDeleter<git_tree, git_tree_free>>;
using Commit = std::unique_ptr<git_commit, GitDeleter<git_commit, git_commit_free>>;
using Signature = std::unique_ptr<git_signature, GitDeleter<git_signature, git_signature_free>>;
using Index = std::unique_ptr<git_index, GitDeleter<git_index, git_index_free>>;

QString Hex(const git_oid& oid) {
  char text[GIT_OID_HEXSZ + 1] = {};
  git_oid_tostr(text, sizeof text, &oid);
  return QString::fromLatin1(text);
}

// A tree for the files below `prefix` ("" for the root), built recursively.
git_oid WriteTree(git_repository* repository, const std::map<QString, QByteArray>& files,
                  const QString& prefix, std::map<QString, git_oid>& blobs) {
  git_treebuilder* raw = nullptr;
  Check(git_treebuilder_new(&raw, repository, nullptr), "tree");
  TreeBuilder builder(raw);
  std::map<QString, bool> folders;
  for (const auto& [path, bytes] : files) {
    if (!path.startsWith(prefix)) continue;
    const QString rest = path.mid(prefix.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) {
      folders[rest.left(slash)] = true;
      continue;
    }
    git_oid blob;
    Check(git_blob_create_from_buffer(&blob, repository, bytes.constData(),
                                      static_cast<size_t>(bytes.size())),
          "blob");
    blobs[path] = blob;
    Check(git_treebuilder_insert(nullptr, builder.get(), rest.toUtf8().constData(), &blob,
                                 GIT_FILEMODE_BLOB),
          "tree entry");
  }
  for (const auto& [folder, unused] : folders) {
    const git_oid subtree = WriteTree(repository, files, prefix + folder + u'/', blobs);
    Check(git_treebuilder_insert(nullptr, builder.get(), folder.toUtf8().constData(), &subtree,
                                 GIT_FILEMODE_TREE),
          "tree entry");
  }
  git_oid tree;
  Check(git_treebuilder_write(&tree, builder.get()), "tree");
  return tree;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("cannot read " + path.toStdString());
  }
  return file.readAll();
}

QString ReflogLine(const QString& old_sha, const QString& new_sha, const QDateTime& when,
                   const QString& what) {
  return QStringLiteral("%1 %2 %3 <%4> %5 +0000\t%6\n")
      .arg(old_sha, new_sha, QString::fromUtf8(kAuthorName), QString::fromUtf8(kAuthorEmail))
      .arg(when.toSecsSinceEpoch())
      .arg(what);
}

// DOS date and time fields of a ZIP entry.
void SetEntryTime(zip_t* archive, zip_uint64_t index, const QDateTime& when) {
  const QDate date = when.date();
  const QTime time = when.time();
  const auto dos_date =
      static_cast<zip_uint16_t>(((date.year() - 1980) << 9) | (date.month() << 5) | date.day());
  const auto dos_time =
      static_cast<zip_uint16_t>((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
  if (zip_file_set_dostime(archive, index, dos_time, dos_date, 0) != 0) {
    throw std::runtime_error(std::string("zip time: ") + zip_strerror(archive));
  }
}

}  // namespace

void WriteArchive(const std::vector<Snapshot>& history, const QString& output_path) {
  if (history.empty()) throw std::runtime_error("no history");
  // Declared first, so libgit2 shuts down after every object below is freed.
  const LibGit2Session session;
  QTemporaryDir work;
  if (!work.isValid()) throw std::runtime_error("no temporary folder");
  const QString git_folder = work.filePath(QStringLiteral("repo.git"));

  // Only the object database of this repository is used; its references, logs and configuration
  // are written below by hand so that nothing in them depends on when this runs.
  git_repository* raw_repository = nullptr;
  Check(git_repository_init(&raw_repository, git_folder.toUtf8().constData(), 1), "init");
  Repository repository(raw_repository);

  QString reflog;
  QString parent_sha(GIT_OID_HEXSZ, u'0');
  std::unique_ptr<git_oid> parent;
  std::map<QString, git_oid> last_blobs;
  for (const Snapshot& snapshot : history) {
    std::map<QString, git_oid> blobs;
    const git_oid tree_id = WriteTree(repository.get(), snapshot.Files, QString(), blobs);
    git_tree* raw_tree = nullptr;
    Check(git_tree_lookup(&raw_tree, repository.get(), &tree_id), "tree");
    Tree tree(raw_tree);

    git_signature* raw_signature = nullptr;
    Check(git_signature_new(&raw_signature, kAuthorName, kAuthorEmail,
                            snapshot.When.toSecsSinceEpoch(), 0),
          "signature");
    Signature signature(raw_signature);
    Commit parent_commit;
    if (parent) {
      git_commit* raw_parent = nullptr;
      Check(git_commit_lookup(&raw_parent, repository.get(), parent.get()), "parent");
      parent_commit.reset(raw_parent);
    }
    const git_commit* parents[] = {parent_commit.get()};
    git_oid commit_id;
    const QByteArray message = snapshot.Message.toUtf8() + '\n';
    Check(git_commit_create(&commit_id, repository.get(), nullptr, signature.get(), signature.get(),
                            nullptr, message.constData(), tree.get(), parent ? 1 : 0, parents),
          "commit");
    const QString sha = Hex(commit_id);
    reflog +=
        ReflogLine(parent_sha, sha, snapshot.When,
                   (parent ? QStringLiteral("commit: ") : QStringLiteral("commit (initial): ")) +
                       snapshot.Message);
    parent_sha = sha;
    parent = std::make_unique<git_oid>(commit_id);
    last_blobs = std::move(blobs);
  }

  // The index of the last commit, with empty stat fields: git compares such entries by content.
  const QString index_path = work.filePath(QStringLiteral("index"));
  {
    git_index* raw_index = nullptr;
    Check(git_index_open(&raw_index, index_path.toUtf8().constData()), "index");
    Index index(raw_index);
    for (const auto& [path, blob] : last_blobs) {
      git_index_entry entry{};
      const QByteArray utf8_path = path.toUtf8();
      entry.path = utf8_path.constData();
      entry.mode = GIT_FILEMODE_BLOB;
      entry.id = blob;
      entry.file_size = static_cast<uint32_t>(history.back().Files.at(path).size());
      Check(git_index_add(index.get(), &entry), "index entry");
    }
    Check(git_index_write(index.get()), "index");
  }

  // Archive entries, in order: the journal folder, then the repository.
  std::vector<std::pair<QString, QByteArray>> entries;
  for (const auto& [path, bytes] : history.back().Files) {
    if (!path.contains(u'/')) entries.emplace_back(path, bytes);
  }
  for (const auto& [path, bytes] : history.back().Files) {
    if (path.contains(u'/')) entries.emplace_back(path, bytes);
  }
  // main.journal first: it is what a reader of the archive looks for.
  std::stable_partition(entries.begin(), entries.end(),
                        [](const auto& entry) { return entry.first == u"main.journal"; });
  entries.emplace_back(QStringLiteral(".git/HEAD"), QByteArray("ref: refs/heads/main\n"));
  entries.emplace_back(QStringLiteral(".git/config"), QByteArray("[core]\n"
                                                                 "\trepositoryformatversion = 0\n"
                                                                 "\tfilemode = true\n"
                                                                 "\tbare = false\n"
                                                                 "\tlogallrefupdates = true\n"));
  entries.emplace_back(QStringLiteral(".git/description"), QByteArray("Quintavel demo journal\n"));
  entries.emplace_back(QStringLiteral(".git/index"), ReadFile(index_path));
  entries.emplace_back(QStringLiteral(".git/logs/HEAD"), reflog.toUtf8());
  entries.emplace_back(QStringLiteral(".git/logs/refs/heads/main"), reflog.toUtf8());
  std::map<QString, QByteArray> objects;
  QDirIterator iterator(git_folder + QStringLiteral("/objects"), QDir::Files,
                        QDirIterator::Subdirectories);
  while (iterator.hasNext()) {
    const QString path = iterator.next();
    objects[QDir(git_folder).relativeFilePath(path)] = ReadFile(path);
  }
  for (const auto& [path, bytes] : objects)
    entries.emplace_back(QStringLiteral(".git/") + path, bytes);
  entries.emplace_back(QStringLiteral(".git/refs/heads/main"), (parent_sha + u'\n').toUtf8());

  const QString temporary_output = output_path + QStringLiteral(".partial");
  QFile::remove(temporary_output);
  int error_code = 0;
  zip_t* archive =
      zip_open(temporary_output.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error_code);
  if (!archive) throw std::runtime_error("cannot create " + temporary_output.toStdString());
  for (const auto& [name, bytes] : entries) {
    // The buffers stay alive in `entries` until the archive is closed.
    zip_source_t* source =
        zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
    if (!source) throw std::runtime_error(std::string("zip source: ") + zip_strerror(archive));
    const zip_int64_t index =
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      throw std::runtime_error(std::string("zip entry: ") + zip_strerror(archive));
    }
    SetEntryTime(archive, static_cast<zip_uint64_t>(index), history.back().When);
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) !=
        0) {
      throw std::runtime_error(std::string("zip compression: ") + zip_strerror(archive));
    }
  }
  if (zip_close(archive) != 0) {
    const std::string message = zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error("cannot write " + temporary_output.toStdString() + ": " + message);
  }
  QFile::remove(output_path);
  if (!QFile::rename(temporary_output, output_path)) {
    throw std::runtime_error("cannot write " + output_path.toStdString());
  }
}

}  // namespace demo
