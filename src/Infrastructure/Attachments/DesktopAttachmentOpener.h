#pragma once

#include <memory>

#include "Application/Contracts/IAttachmentService.h"
#include "Application/Contracts/IOpensAttachments.h"
#include "Infrastructure/Platform/Shell.h"

namespace quintavel {

// Opens a stored attachment with the system's default viewer ("open" on macOS, "xdg-open" on
// Linux, the file association on Windows), without waiting for it.
class DesktopAttachmentOpener final : public IOpensAttachments {
 public:
  // `system` picks the opener; it is the running system except in tests.
  explicit DesktopAttachmentOpener(std::shared_ptr<IAttachmentService> attachments,
                                   OperatingSystemKind system = Shell::RunningSystem());

  AttachmentAction Action() const override { return AttachmentAction::Open; }
  QCoro::Task<> OpenAsync(Attachment attachment) override;

 private:
  std::shared_ptr<IAttachmentService> attachments_;
  OperatingSystemKind system_;
};

}  // namespace quintavel
