#pragma once

#include <memory>

namespace quintavel {

class IAttachmentEditor;
class IAttachmentService;
class IBus;
class IOpensAttachments;
class IRevealsFiles;
class IRecordRepo;

// The services an attachments dialog needs, built once by the composition root and handed to
// every attachments dialog the modal service opens.
struct AttachmentViewModelFactory {
  std::shared_ptr<IRecordRepo> Records;
  std::shared_ptr<IAttachmentService> Attachments;
  std::shared_ptr<IOpensAttachments> Opener;
  std::shared_ptr<IRevealsFiles> Revealer;
  std::shared_ptr<IBus> Bus;
  std::shared_ptr<IAttachmentEditor> Editor;
};

}  // namespace quintavel
