#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Application/ValueObjects/PickedLocation.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

// Choosing a file or a folder. A picker the user closes without a choice answers success with
// no value; only a picker that cannot be shown (or fails) answers a failure.
class IDialogService {
 public:
  // A picker a shell shows itself. Given a title and extensions (without the point), the
  // open-file dialog for one file; nothing when the user cancels.
  using FilePicker = std::function<QCoro::Task<std::optional<PickedLocation>>(
      QString title, QStringList extensions)>;
  // Given a title, the select-folder dialog for one folder; nothing when the user cancels.
  using FolderPicker = std::function<QCoro::Task<std::optional<PickedLocation>>(QString title)>;

  virtual ~IDialogService() = default;

  // `extensions` are written without the point ("zip"); "*" allows any file, and an empty list
  // shows no filter at all.
  virtual QCoro::Task<Result<std::optional<PickedLocation>>> PickFileAsync(
      QString title, QStringList extensions, std::optional<QString> initial_folder = std::nullopt,
      CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<std::optional<PickedLocation>>> PickFolderAsync(
      QString title, CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
