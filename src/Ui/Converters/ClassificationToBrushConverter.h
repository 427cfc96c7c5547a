#pragma once

#include "Ui/Converters/ValueConverter.h"
#include "Ui/Themes/SolidColorBrush.h"

namespace quintavel {

// A reconciled row's RecordMergeType to a brush: Matched MatchedBrush, Conflict and OursOnly
// ConflictBrush, BankOnly BankOnlyBrush, StatusChanged StatusChangedBrush, anything else the
// transparent brush.
class ClassificationToBrushConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quintavel::SolidColorBrush* bankOnlyBrush MEMBER bank_only_brush_ NOTIFY
                 settingsChanged FINAL)
  Q_PROPERTY(quintavel::SolidColorBrush* statusChangedBrush MEMBER status_changed_brush_ NOTIFY
                 settingsChanged FINAL)
  Q_PROPERTY(
      quintavel::SolidColorBrush* conflictBrush MEMBER conflict_brush_ NOTIFY settingsChanged FINAL)
  Q_PROPERTY(
      quintavel::SolidColorBrush* matchedBrush MEMBER matched_brush_ NOTIFY settingsChanged FINAL)

 public:
  using ValueConverter::ValueConverter;

  QVariant Convert(const QVariant& value) const override;

  void SetBankOnlyBrush(SolidColorBrush* brush) { bank_only_brush_ = brush; }
  void SetStatusChangedBrush(SolidColorBrush* brush) { status_changed_brush_ = brush; }
  void SetConflictBrush(SolidColorBrush* brush) { conflict_brush_ = brush; }
  void SetMatchedBrush(SolidColorBrush* brush) { matched_brush_ = brush; }

 signals:
  void settingsChanged();

 private:
  SolidColorBrush* bank_only_brush_ = nullptr;
  SolidColorBrush* status_changed_brush_ = nullptr;
  SolidColorBrush* conflict_brush_ = nullptr;
  SolidColorBrush* matched_brush_ = nullptr;
};

}  // namespace quintavel
