#include "Application/ValueObjects/AttachmentAction.h"

namespace quintavel {

QString ToText(AttachmentAction action) {
  switch (action) {
    case AttachmentAction::Open:
      return QStringLiteral("Open");
    case AttachmentAction::Share:
      return QStringLiteral("Share");
    case AttachmentAction::Download:
      return QStringLiteral("Download");
  }
  return QString::number(static_cast<int>(action));
}

}  // namespace quintavel
