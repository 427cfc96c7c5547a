#pragma once

// What the working folder holds against the index and HEAD, and the staging of it, for the
// sources of GitService (not part of its interface).

#include <git2.h>

namespace quintavel::git {

// Whether the working folder or the index differs from HEAD (untracked files included, ignored
// ones left out).
bool HasUncommittedChanges(git_repository* repository);
bool HasConflicts(git_repository* repository);

// Stages what the working folder changed against the index, path by path: each changed or new
// file's blob goes straight to the object store and its entry is replaced, a removed file's entry
// is dropped. One comparison of the folder with the index finds them: it looks at every file's
// stat and reads only the files whose stat changed (a write turn's files). Adding every path and
// then updating every path compared the folder with the index twice and went through a patch of
// each changed file, which cost twice the time at a hundred thousand records and more. A nested
// repository is not the journal's, and a file larger than the journal reads is refused by the
// load: no commit takes either (the index keeps what it had of such a file).
void StageChangedPaths(git_repository* repository, git_index* index);

}  // namespace quintavel::git
