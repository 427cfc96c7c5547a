#include "Infrastructure/Attachments/DesktopAttachmentOpener.h"

#include <QDir>
#include <QFileInfo>

namespace quintavel {

DesktopAttachmentOpener::DesktopAttachmentOpener(std::shared_ptr<IAttachmentService> attachments,
                                                 OperatingSystemKind system)
    : attachments_(std::move(attachments)), system_(system) {}

QCoro::Task<> DesktopAttachmentOpener::OpenAsync(Attachment attachment) {
  const Result<QString> resolved = attachments_->ResolvePath(attachment);
  if (!resolved.IsOk()) co_return;
  // Absolute, so the opener cannot read it as one of its options.
  const QString path = QFileInfo(resolved.Value()).absoluteFilePath();
  Shell::Start(system_, ShellStartInfo{QDir::toNativeSeparators(path), {}, true},
               ShellStartInfo{QStringLiteral("open"), {path}},
               ShellStartInfo{QStringLiteral("xdg-open"), {path}});
}

}  // namespace quintavel
