#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace quintavel {

// The undo log of one journal operation, which makes an operation that changes several files
// all-or-nothing. Before a file's first change the operation records the file's bytes (or that it
// did not exist) in a log inside the journal's .git folder, synced to disk with its folder, so the
// change can always be undone. The operation removes the log when it is whole. A log still there
// when the journal is next loaded belongs to an operation that a crash or a kill stopped half-way:
// every file it names is put back as it was (Recover), so the journal is as it was before that
// operation. An operation that fails part-way rolls back the same way at once (RollBack).
//
// Not thread-safe; used inside the journal's write turn.
class JournalIntent {
 public:
  // The log of the journal in `journal_folder`: .git/quintavel-intent, or .quintavel-intent in
  // the folder itself when it has no .git folder.
  static QString LogPathFor(const QString& journal_folder);

  explicit JournalIntent(QString journal_folder);

  // Records `path`'s present state unless this operation already did. Throws Exception when the
  // record cannot be made durable; the file must then not be changed.
  void Protect(const QString& path);
  bool IsEmpty() const { return entries_.empty(); }
  // The files recorded so far, as given to Protect.
  QStringList ProtectedFiles() const;

  // Puts every recorded file back as it was and removes the log. Throws Exception when a file
  // cannot be restored; the log then stays for the next load to finish the job.
  void RollBack();
  // The operation is whole: removes the log. Throws Exception when it cannot be removed.
  void Finish();

  // Undoes the operation a log left in `journal_folder` names, then removes the log; gives the
  // files put back (none without a log). Entries that were not completely written are ignored:
  // the files they would cover had not been touched yet. Throws Exception on failure (the log
  // stays, so a later load tries again).
  static QStringList Recover(const QString& journal_folder);

 private:
  struct Entry {
    QString Relative;
    bool Existed = false;
    QByteArray Bytes;
  };
  static QByteArray Encode(const Entry& entry);
  static std::vector<Entry> Decode(const QByteArray& log);
  static void Restore(const QString& journal_folder, const std::vector<Entry>& entries);
  static void RemoveLog(const QString& log_path);

  QString folder_;
  QString log_path_;
  std::vector<Entry> entries_;
  // Bytes of the log known to be complete; a failed append is cut back to this.
  qint64 log_size_ = 0;
};

}  // namespace quintavel
