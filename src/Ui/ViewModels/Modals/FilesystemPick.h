#pragma once

#include <QString>
#include <QStringList>
#include <variant>

namespace quintavel {

// What the in-application picker is asked for: a file (admitted extensions without the point;
// none admits every file) or a folder.
struct FilesystemPickFile {
  QStringList Extensions;
  bool operator==(const FilesystemPickFile&) const = default;
};
struct FilesystemPickFolder {
  bool operator==(const FilesystemPickFolder&) const = default;
};
using FilesystemPickRequest = std::variant<FilesystemPickFile, FilesystemPickFolder>;

// What the picker answers: the chosen file or folder, by full path.
struct SelectedFile {
  QString Path;
  bool operator==(const SelectedFile&) const = default;
};
struct SelectedFolder {
  QString Path;
  bool operator==(const SelectedFolder&) const = default;
};
using FilesystemPick = std::variant<SelectedFile, SelectedFolder>;

}  // namespace quintavel
