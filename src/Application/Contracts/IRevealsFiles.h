#pragma once

#include <qcoro/qcorotask.h>

#include "Domain/ValueObjects/Attachment.h"

namespace quintavel {

// Shows a stored attachment in the system's file manager.
class IRevealsFiles {
 public:
  virtual ~IRevealsFiles() = default;
  // Returns once the file manager has been started. An attachment whose path cannot be resolved
  // is ignored; a file manager that cannot be started throws.
  virtual QCoro::Task<> RevealAsync(Attachment attachment) = 0;
};

}  // namespace quintavel
