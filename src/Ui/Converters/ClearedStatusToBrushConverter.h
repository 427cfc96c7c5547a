#pragma once

#include "Ui/Converters/ValueConverter.h"
#include "Ui/Themes/SolidColorBrush.h"

namespace quintavel {

// A record's ClearedStatus to its mark's brush: Pending PendingBrush, Cleared ClearedBrush,
// Uncleared (or anything that is not a status) UnclearedBrush.
class ClearedStatusToBrushConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quintavel::SolidColorBrush* unclearedBrush MEMBER uncleared_brush_ NOTIFY
                 settingsChanged FINAL)
  Q_PROPERTY(
      quintavel::SolidColorBrush* pendingBrush MEMBER pending_brush_ NOTIFY settingsChanged FINAL)
  Q_PROPERTY(
      quintavel::SolidColorBrush* clearedBrush MEMBER cleared_brush_ NOTIFY settingsChanged FINAL)

 public:
  using ValueConverter::ValueConverter;

  QVariant Convert(const QVariant& value) const override;

  void SetUnclearedBrush(SolidColorBrush* brush) { uncleared_brush_ = brush; }
  void SetPendingBrush(SolidColorBrush* brush) { pending_brush_ = brush; }
  void SetClearedBrush(SolidColorBrush* brush) { cleared_brush_ = brush; }

 signals:
  void settingsChanged();

 private:
  SolidColorBrush* uncleared_brush_ = nullptr;
  SolidColorBrush* pending_brush_ = nullptr;
  SolidColorBrush* cleared_brush_ = nullptr;
};

}  // namespace quintavel
