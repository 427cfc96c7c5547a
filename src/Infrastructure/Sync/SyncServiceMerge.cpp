// The merge of the remote's branch: journal files record by record, the settings by their
// parts, any other conflicted file as the user chooses.
#include <QStringList>
#include <algorithm>
#include <exception>

#include "Infrastructure/Sync/JournalMerge.h"
#include "Infrastructure/Sync/SettingsMerge.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Sync/SyncServiceSupport.h"

namespace quintavel {

using sync_service::kConfigFileName;
using sync_service::Report;

namespace {

constexpr char16_t kMergeCommitMessage[] = u"Merge remote changes";

}  // namespace

QCoro::Task<Result<>> SyncService::MergeAndResolveAsync(QString branch,
                                                        std::shared_ptr<IConflictResolver> resolver,
                                                        ProgressSink progress,
                                                        CancellationToken cancel) {
  Report(progress, "Merging remote changes");
  // Git merges lines, which can keep one record twice or join halves of two edits; journal
  // files are merged record by record instead, so the merge is left open for that.
  Result<std::optional<PendingMerge>> merged = co_await git_->BeginMergeAsync(branch, cancel);
  if (!merged.IsOk()) co_return merged.Error();
  if (!merged.Value()) co_return Result<>();

  std::exception_ptr error;
  Result<> resolved;
  try {
    resolved = co_await ResolveConflictsDetailedAsync(*merged.Value(), resolver, cancel);
  } catch (...) {
    error = std::current_exception();
  }
  if (error || !resolved.IsOk()) {
    // Back to the state before the merge; without the caller's token, which may be what ended
    // the resolution.
    co_await git_->AbortMergeAsync(CancellationToken());
    if (error) std::rethrow_exception(error);
  }
  co_return resolved;
}

namespace {

bool IsJournalPath(const QString& path) {
  return path.endsWith(QStringLiteral(".journal"), Qt::CaseInsensitive);
}

// The merged text of a journal file, or nothing when the file is to be gone. A merge that comes
// out as exactly one side's blocks takes that side's text as it is (its line ends, its blank
// lines), or its absence.
std::optional<QString> MergedJournalText(const FileConflictAnalysis& analysis,
                                         const std::vector<ConflictChoice>& choices,
                                         const ConflictFileContent& sides) {
  const QString text = ConflictAnalysisService::Reconstruct(analysis, choices);
  const QStringList blocks = ConflictAnalysisService::SplitIntoBlocks(text);
  for (const std::optional<QString>* side : {&sides.Ours, &sides.Theirs}) {
    if (ConflictAnalysisService::SplitIntoBlocks(*side) == blocks) return *side;
  }
  return text;
}

}  // namespace

QCoro::Task<Result<>> SyncService::ResolveConflictsDetailedAsync(
    PendingMerge merge, std::shared_ptr<IConflictResolver> resolver, CancellationToken cancel) {
  QStringList whole_files;
  for (const QString& path : merge.Conflicted) {
    if (path != QStringView(kConfigFileName) && !IsJournalPath(path)) whole_files.append(path);
  }
  // The journal folder's settings, merged by their parts when both sides changed them (also
  // where git's line merge found no conflict: its result need not be valid settings).
  const QString settings_path = QString::fromUtf16(kConfigFileName);
  std::optional<SettingsMerge> settings;
  if (merge.Conflicted.contains(settings_path) || merge.Changed.contains(settings_path)) {
    Result<ConflictFileContent> sides = co_await git_->GetMergeSidesAsync(settings_path, cancel);
    if (!sides.IsOk()) co_return sides.Error();
    const ConflictFileContent& content = sides.Value();
    const bool both_changed = content.Ours != content.Ancestor &&
                              content.Theirs != content.Ancestor && content.Ours != content.Theirs;
    if (both_changed) settings = SettingsMerge::Analyze(settings_path, content);
    // Settings a side cannot read are one choice of a whole version.
    if (!settings && merge.Conflicted.contains(settings_path)) whole_files.append(settings_path);
  }
  // Every journal file either side changed, taken together: a record one side moved into
  // another file is still the record the other side edited.
  QStringList journals;
  for (const QString& path : merge.Changed) {
    if (IsJournalPath(path) && !journals.contains(path)) journals.append(path);
  }
  for (const QString& path : merge.Conflicted) {
    if (IsJournalPath(path) && !journals.contains(path)) journals.append(path);
  }

  std::vector<JournalFileVersions> versions;
  versions.reserve(static_cast<std::size_t>(journals.size()));
  for (const QString& path : journals) {
    Result<ConflictFileContent> sides = co_await git_->GetMergeSidesAsync(path, cancel);
    if (!sides.IsOk()) co_return sides.Error();
    versions.push_back(JournalFileVersions{path, sides.Value()});
  }
  std::vector<FileConflictAnalysis> analyses = conflict_analysis_->AnalyzeJournals(versions);
  const std::size_t journal_count = analyses.size();
  for (const QString& path : whole_files) {
    Result<ConflictFileContent> content = co_await git_->GetConflictContentAsync(path, cancel);
    if (!content.IsOk()) co_return content.Error();
    analyses.push_back(
        ConflictAnalysisService::CreateFileLevelAnalysis(path, false, content.Value()));
  }
  const std::size_t settings_index = analyses.size();
  if (settings) analyses.push_back(settings->Analysis());

  // Every hunk keeps the local side unless the resolver chose otherwise; that includes the
  // files of a resolution that leaves some out, which would otherwise stay half-merged.
  std::vector<std::vector<ConflictChoice>> choices;
  std::vector<FileConflictAnalysis> shown;
  for (const FileConflictAnalysis& analysis : analyses) {
    choices.emplace_back(analysis.Hunks->size(), ConflictChoice::KeepLocal);
    if (!analysis.Hunks->empty()) shown.push_back(analysis);
  }
  if (!shown.empty() && resolver) {
    const std::vector<FileConflictResolution> resolutions =
        co_await resolver->ResolveDetailedAsync(std::move(shown), cancel);
    for (const FileConflictResolution& resolution : resolutions) {
      const auto found = std::find_if(
          analyses.begin(), analyses.end(),
          [&](const FileConflictAnalysis& a) { return a.RelativePath == resolution.RelativePath; });
      if (found == analyses.end()) {
        throw InvalidStateError(
            QStringLiteral("The conflict resolution names a file that is not in conflict: ") +
            resolution.RelativePath);
      }
      std::vector<ConflictChoice>& file_choices =
          choices[static_cast<std::size_t>(found - analyses.begin())];
      if (!resolution.HunkChoices) continue;
      if (resolution.HunkChoices->size() > file_choices.size()) {
        throw OutOfRangeError(
            QStringLiteral("The conflict resolution of %1 has more choices than hunks")
                .arg(resolution.RelativePath));
      }
      for (std::size_t i = 0; i < resolution.HunkChoices->size(); ++i) {
        file_choices[i] = (*resolution.HunkChoices)[i] == HunkChoice::KeepRemote
                              ? ConflictChoice::KeepRemote
                              : ConflictChoice::KeepLocal;
      }
    }
  }

  std::vector<std::optional<QString>> journal_texts;
  for (std::size_t i = 0; i < journal_count; ++i) {
    journal_texts.push_back(MergedJournalText(analyses[i], choices[i], versions[i].Content));
  }
  JournalMerge::KeepPostedAccountsDeclared(versions, journal_texts);

  for (std::size_t i = 0; i < analyses.size(); ++i) {
    const QString path = analyses[i].RelativePath;
    Result<> written;
    if (settings && i == settings_index) {
      written =
          co_await git_->ResolveConflictWithContentAsync(path, settings->Text(choices[i]), cancel);
    } else if (i >= journal_count) {
      // The chosen version exactly as committed: no text decoding (a binary file stays intact),
      // no added line break, and a side without the file deletes it.
      const bool take_remote = !choices[i].empty() && choices[i][0] == ConflictChoice::KeepRemote;
      written = co_await git_->ResolveConflictAsync(path, take_remote, cancel);
    } else {
      const ConflictFileContent& sides = versions[i].Content;
      const std::optional<QString>& text = journal_texts[i];
      if (text) {
        written = co_await git_->ResolveConflictWithContentAsync(path, *text, cancel);
      } else if (merge.Conflicted.contains(path)) {
        // Gone: the side that no longer has the file.
        written = co_await git_->ResolveConflictAsync(path, sides.Ours.has_value(), cancel);
      }
    }
    if (!written.IsOk()) co_return written;
  }
  const QString merge_message = QString::fromUtf16(kMergeCommitMessage);
  co_await git_->CommitAsync(merge_message, cancel);
  co_return Result<>();
}

}  // namespace quintavel
