#include "Infrastructure/Attachments/DesktopFileRevealer.h"

#include <QDir>
#include <QFileInfo>

namespace quintavel {

DesktopFileRevealer::DesktopFileRevealer(std::shared_ptr<IAttachmentService> attachments,
                                         OperatingSystemKind system)
    : attachments_(std::move(attachments)), system_(system) {}

QCoro::Task<> DesktopFileRevealer::RevealAsync(Attachment attachment) {
  const Result<QString> resolved = attachments_->ResolvePath(attachment);
  if (!resolved.IsOk()) co_return;
  const QFileInfo file(resolved.Value());
  const QString path = file.absoluteFilePath();
  const QString select =
      QStringLiteral("/select,\"") + QDir::toNativeSeparators(path) + QStringLiteral("\"");
  Shell::Start(system_, ShellStartInfo{QStringLiteral("explorer"), {select}},
               ShellStartInfo{QStringLiteral("open"), {QStringLiteral("-R"), path}},
               ShellStartInfo{QStringLiteral("xdg-open"), {file.absolutePath()}});
}

}  // namespace quintavel
