#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace quintavel {

// The undo log of one journal operation, which makes an operation that changes several files
// all-or-nothing. Before a file's first change the operation records the file's state in a log
// inside the journal's .git folder, synced to disk with its folder, so the change can always be
// undone. The original itself is kept: a second name for it (a hard link) goes into a folder
// beside the log, and since every journal write puts a new file in place of the old one, that
// name keeps the old bytes. Putting a file back is then renaming it into place, which needs no
// free space, so an operation that failed on a full disk can always be undone. Where the file
// system has no hard links the log holds a copy of the bytes instead.
//
// The operation removes the log when it is whole. A log still there when the journal is next
// loaded belongs to an operation that a crash or a kill stopped half-way: every file it names is
// put back as it was (Recover), so the journal is as it was before that operation. An operation
// that fails part-way rolls back the same way at once (RollBack); when that cannot finish, the log
// stays for the next load.
//
// Not thread-safe; used inside the journal's write turn.
class JournalIntent {
 public:
  // The log of the journal in `journal_folder`: .git/quintavel-intent, or .quintavel-intent in
  // the folder itself when it has no .git folder.
  static QString LogPathFor(const QString& journal_folder);

  explicit JournalIntent(QString journal_folder);

  // Records `path`'s present state unless this operation already did. Throws Exception when the
  // record cannot be made durable; the file must then not be changed. `in_place`: the coming
  // write changes the file's own bytes (not a new file put in its place), so a copy is kept.
  void Protect(const QString& path, bool in_place = false);
  bool IsEmpty() const { return entries_.empty(); }
  // The files recorded so far, as given to Protect.
  QStringList ProtectedFiles() const;

  // Puts every recorded file back as it was and removes the log. Throws Exception when a file
  // cannot be restored; the log then stays for the next load to finish the job, and this object
  // forgets it (Finish no longer removes it).
  void RollBack();
  // The operation is whole: removes the log. Throws Exception when it cannot be removed.
  void Finish();

  // Undoes the operation a log left in `journal_folder` names, then removes the log; gives the
  // files put back (none without a log). Entries that were not completely written are ignored:
  // the files they would cover had not been touched yet. Throws Exception on failure (the log
  // stays, so a later load tries again).
  // A file whose kept original was itself changed since (an edit in place after a kill) is left
  // as it is, its kept version set aside in AsideFolderFor, and `notes` (when given) gets a
  // sentence saying where and what the user can do.
  static QStringList Recover(const QString& journal_folder, QStringList* notes = nullptr);
  // Where Recover sets aside the earlier versions of files changed since.
  static QString AsideFolderFor(const QString& journal_folder);
  // The folder beside the log that keeps the originals of the files changed.
  static QString KeptFolderFor(const QString& journal_folder);

 private:
  struct Entry {
    QString Relative;
    bool Existed = false;
    QByteArray Bytes;
    // Kept under this name in the kept folder (the bytes are then empty), with its size and
    // checksum to tell it is still the original.
    QString Kept;
    quint64 Size = 0;
    QByteArray Check;
  };
  static QByteArray Encode(const Entry& entry);
  static std::vector<Entry> Decode(const QByteArray& log);
  static void Restore(const QString& journal_folder, const std::vector<Entry>& entries,
                      QStringList* notes = nullptr);
  static void RemoveLog(const QString& log_path);
  // Removes the kept originals (after the log is gone, or stale ones before a new log).
  static void RemoveKept(const QString& journal_folder);
  // Keeps `path`'s original under a second name; false when the file system cannot.
  bool KeepOriginal(const QString& path, Entry& entry);

  QString folder_;
  QString log_path_;
  std::vector<Entry> entries_;
  // Bytes of the log known to be complete; a failed append is cut back to this.
  qint64 log_size_ = 0;
};

}  // namespace quintavel
