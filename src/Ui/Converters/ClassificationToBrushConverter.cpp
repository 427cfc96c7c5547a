#include "Ui/Converters/ClassificationToBrushConverter.h"

#include "Domain/ImportReview/ReviewChoices.h"
#include "Ui/Converters/ConverterValues.h"

namespace quintavel {

QVariant ClassificationToBrushConverter::Convert(const QVariant& value) const {
  const auto type = converter_values::AsEnum(value, RecordMergeType::StatusChanged);
  SolidColorBrush* brush = SolidColorBrush::Transparent();
  if (type) {
    switch (*type) {
      case RecordMergeType::Matched:
        brush = matched_brush_;
        break;
      case RecordMergeType::Conflict:
      case RecordMergeType::OursOnly:
        brush = conflict_brush_;
        break;
      case RecordMergeType::BankOnly:
        brush = bank_only_brush_;
        break;
      case RecordMergeType::StatusChanged:
        brush = status_changed_brush_;
        break;
    }
  }
  return QVariant::fromValue(brush);
}

}  // namespace quintavel
