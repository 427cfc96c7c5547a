#include "Infrastructure/Git/GitStaging.h"

#include <QFileInfo>
#include <QString>

#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/GitLargeFileStaging.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"

namespace quintavel::git {

namespace {

// Staging callback: leaves out what lies in another git repository below the journal folder (a
// folder someone made there), which git cannot stage and which would fail every commit.
int SkipNestedRepository(const char* path, const char*, void* payload) {
  const QString& workdir = *static_cast<const QString*>(payload);
  const QString relative = QString::fromUtf8(path);
  qsizetype slash = relative.indexOf(u'/');
  while (slash >= 0) {
    if (QFileInfo::exists(workdir + relative.left(slash) + QStringLiteral("/.git"))) return 1;
    slash = relative.indexOf(u'/', slash + 1);
  }
  if (QFileInfo(workdir + relative).isDir()) return 1;
  return 0;
}

// A file larger than the journal reads (`payload` is the working folder).
int SkipOversizedFile(const char* path, const char*, void* payload) {
  const QString& workdir = *static_cast<const QString*>(payload);
  const QFileInfo file(workdir + QString::fromUtf8(path));
  return file.isFile() && file.size() > JournalFileWalker::kMaxFileBytes ? 1 : 0;
}

}  // namespace

bool HasUncommittedChanges(git_repository* repository) {
  git_status_options options = GIT_STATUS_OPTIONS_INIT;
  options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  git_status_list* list = nullptr;
  Check(git_status_list_new(&list, repository, &options));
  StatusListPtr owned(list);
  const size_t count = git_status_list_entrycount(list);
  for (size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(list, i);
    if (entry->status != GIT_STATUS_CURRENT && !(entry->status & GIT_STATUS_IGNORED)) return true;
  }
  return false;
}

bool HasConflicts(git_repository* repository) {
  return git_index_has_conflicts(OpenIndex(repository).get()) == 1;
}

void StageChangedPaths(git_repository* repository, git_index* index) {
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.flags =
      GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS;
  git_diff* raw_diff = nullptr;
  Check(git_diff_index_to_workdir(&raw_diff, repository, index, &options));
  DiffPtr diff(raw_diff);
  const QString workdir = QString::fromUtf8(git_repository_workdir(repository));
  void* payload = const_cast<QString*>(&workdir);
  const size_t count = git_diff_num_deltas(diff.get());
  for (size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    const char* path = delta->old_file.path;
    // A file that is gone leaves the index; any other is staged, an unreadable one failing the
    // commit rather than being left out of it unseen.
    if ((delta->new_file.flags & GIT_DIFF_FLAG_EXISTS) == 0) {
      Check(git_index_remove_bypath(index, path));
      continue;
    }
    if (SkipNestedRepository(path, nullptr, payload) != 0) continue;
    if (SkipOversizedFile(path, nullptr, payload) != 0) continue;
    if (!StageLargeFile(repository, index, delta->new_file.path)) {
      Check(git_index_add_bypath(index, delta->new_file.path));
    }
  }
}

}  // namespace quintavel::git
