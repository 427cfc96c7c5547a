#pragma once

#include <qcoro/qcorotask.h>

#include "Application/ValueObjects/AttachmentAction.h"
#include "Domain/ValueObjects/Attachment.h"

namespace quintavel {

// Opens a stored attachment with the system's default application.
class IOpensAttachments {
 public:
  virtual ~IOpensAttachments() = default;
  virtual AttachmentAction Action() const = 0;
  // Returns once the viewer has been started (it is not waited for). An attachment whose path
  // cannot be resolved is ignored; a viewer that cannot be started throws.
  virtual QCoro::Task<> OpenAsync(Attachment attachment) = 0;
};

}  // namespace quintavel
