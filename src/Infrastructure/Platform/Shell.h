#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quintavel {

enum class OperatingSystemKind {
  Windows = 0,
  MacOS = 1,
  Linux = 2,
  Other = 3,
};

// How to start one program on one system. Arguments reach the program one by one, never through
// a shell command line.
struct ShellStartInfo {
  QString Program{};
  QStringList Arguments{};
  // Windows only: Program is a file or URL handed to the shell's file association.
  bool UseShellExecute = false;

  bool operator==(const ShellStartInfo&) const = default;
};

// Starts the system's opener programs (the browser, the default viewer, the file manager)
// without waiting for them.
class Shell {
 public:
  Shell() = delete;

  static OperatingSystemKind RunningSystem();

  // Starts the description for the running system, tried in the order Windows, macOS, Linux, and
  // answers the started process's id (0 when the system gives none); on any other system starts
  // nothing and answers nothing. Throws ChildProcessException when the program cannot be
  // started.
  static std::optional<qint64> Start(const ShellStartInfo& on_windows, const ShellStartInfo& on_mac,
                                     const ShellStartInfo& on_linux);
  // The same for a given system (tests pick one).
  static std::optional<qint64> Start(OperatingSystemKind system, const ShellStartInfo& on_windows,
                                     const ShellStartInfo& on_mac, const ShellStartInfo& on_linux);

 private:
  static qint64 StartDetached(const ShellStartInfo& info);
};

}  // namespace quintavel
