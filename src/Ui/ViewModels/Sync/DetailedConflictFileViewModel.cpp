/*
 * Turns the analysis of one file into a list of hunk cards and turns the user's choices back into
 * a resolution. The rows are filled only in the constructor, which is why the count label can be a
 * constant property.
 */
#include "Ui/ViewModels/Sync/DetailedConflictFileViewModel.h"

#include "Application/ValueObjects/FieldDiff.h"

namespace quintavel {

DetailedConflictFileViewModel::DetailedConflictFileViewModel(const FileConflictAnalysis& analysis,
                                                             QObject* parent)
    : ViewModelBase(parent),
      relative_path_(analysis.RelativePath),
      hunks_(new ObjectList<ConflictHunkViewModel>(ObjectListModel::Ownership::Owning, this)) {
  std::vector<ConflictHunkViewModel*> rows;
  // An analysis without hunks gives an empty list: the label then reads "0 conflicts" and
  // BuildResolution returns no choices.
  if (analysis.Hunks) {
    for (const ConflictHunk& hunk : *analysis.Hunks) {
      rows.push_back(new ConflictHunkViewModel(
          hunk, FieldDiff::Compute(hunk.OursParsed, hunk.TheirsParsed), std::nullopt));
    }
  }
  hunks_->Reset(std::move(rows));
}

void DetailedConflictFileViewModel::SetIsExpanded(bool expanded) {
  SetProperty(is_expanded_, expanded, QStringLiteral("IsExpanded"));
}

QString DetailedConflictFileViewModel::HunkCountLabel() const {
  const int count = hunks_->rowCount();
  if (count == 1) return QStringLiteral("1 conflict");
  return QString::number(count) + QStringLiteral(" conflicts");
}

FileConflictResolution DetailedConflictFileViewModel::BuildResolution() const {
  auto choices = std::make_shared<std::vector<HunkChoice>>();
  for (const ConflictHunkViewModel* hunk : hunks_->Typed()) {
    // Any choice other than KeepRemote counts as local, so a hunk the user never touched still
    // gets an entry and the positions stay aligned with the hunks.
    choices->push_back(hunk->Choice() == ConflictChoice::KeepRemote ? HunkChoice::KeepRemote
                                                                    : HunkChoice::KeepLocal);
  }
  return FileConflictResolution{relative_path_, std::move(choices)};
}

}  // namespace quintavel
