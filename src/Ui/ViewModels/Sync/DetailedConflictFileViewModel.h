#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>

#include "Application/ValueObjects/FileConflictAnalysis.h"
#include "Application/ValueObjects/FileConflictResolution.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/ConflictHunkViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One conflicting file of a sync's conflict question: its path and a hunk card per conflicting
// change, each keeping the local side until the user picks the remote one.
class DetailedConflictFileViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the remote card")
  Q_PROPERTY(QString relativePath READ RelativePath CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* hunks READ HunksModel CONSTANT FINAL)
  Q_PROPERTY(bool isExpanded READ IsExpanded WRITE SetIsExpanded NOTIFY isExpandedChanged FINAL)
  Q_PROPERTY(QString hunkCountLabel READ HunkCountLabel CONSTANT FINAL)

 public:
  explicit DetailedConflictFileViewModel(const FileConflictAnalysis& analysis,
                                         QObject* parent = nullptr);

  const QString& RelativePath() const { return relative_path_; }
  ObjectList<ConflictHunkViewModel>& Hunks() { return *hunks_; }
  ObjectListModel* HunksModel() const { return hunks_; }
  bool IsExpanded() const { return is_expanded_; }
  void SetIsExpanded(bool expanded);
  // "1 conflict", otherwise the count and " conflicts".
  QString HunkCountLabel() const;

  // The current choice of every hunk, in the shown order.
  FileConflictResolution BuildResolution() const;

 signals:
  void isExpandedChanged();

 private:
  QString relative_path_;
  ObjectList<ConflictHunkViewModel>* hunks_;
  bool is_expanded_ = true;
};

}  // namespace quintavel
