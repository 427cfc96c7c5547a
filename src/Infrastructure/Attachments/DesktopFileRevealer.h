#pragma once

#include <memory>

#include "Application/Contracts/IAttachmentService.h"
#include "Application/Contracts/IRevealsFiles.h"
#include "Infrastructure/Platform/Shell.h"

namespace quintavel {

// Shows a stored attachment in the file manager: selected in Finder ("open -R") or Explorer
// ("explorer /select,"), or its folder opened with "xdg-open" on Linux. Does not wait.
class DesktopFileRevealer final : public IRevealsFiles {
 public:
  // `system` picks the file manager; it is the running system except in tests.
  explicit DesktopFileRevealer(std::shared_ptr<IAttachmentService> attachments,
                               OperatingSystemKind system = Shell::RunningSystem());

  QCoro::Task<> RevealAsync(Attachment attachment) override;

 private:
  std::shared_ptr<IAttachmentService> attachments_;
  OperatingSystemKind system_;
};

}  // namespace quintavel
