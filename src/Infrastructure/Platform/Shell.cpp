#include "Infrastructure/Platform/Shell.h"

#include <QProcess>

#include "Common/Exceptions.h"
#include "Infrastructure/Security/ChildProcess.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif

namespace quintavel {

OperatingSystemKind Shell::RunningSystem() {
#if defined(Q_OS_WIN)
  return OperatingSystemKind::Windows;
#elif defined(Q_OS_MACOS)
  return OperatingSystemKind::MacOS;
#elif defined(Q_OS_LINUX)
  return OperatingSystemKind::Linux;
#else
  return OperatingSystemKind::Other;
#endif
}

std::optional<qint64> Shell::Start(const ShellStartInfo& on_windows, const ShellStartInfo& on_mac,
                                   const ShellStartInfo& on_linux) {
  return Start(RunningSystem(), on_windows, on_mac, on_linux);
}

std::optional<qint64> Shell::Start(OperatingSystemKind system, const ShellStartInfo& on_windows,
                                   const ShellStartInfo& on_mac, const ShellStartInfo& on_linux) {
  switch (system) {
    case OperatingSystemKind::Windows:
      return StartDetached(on_windows);
    case OperatingSystemKind::MacOS:
      return StartDetached(on_mac);
    case OperatingSystemKind::Linux:
      return StartDetached(on_linux);
    case OperatingSystemKind::Other:
      break;
  }
  return std::nullopt;
}

qint64 Shell::StartDetached(const ShellStartInfo& info) {
  if (info.UseShellExecute) {
#ifdef Q_OS_WIN
    const std::wstring target = info.Program.toStdWString();
    const auto outcome = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (outcome <= 32) {
      throw ChildProcessException(QStringLiteral("Could not open %1 (error %2)")
                                      .arg(info.Program)
                                      .arg(static_cast<qint64>(outcome)));
    }
    return 0;
#else
    throw InvalidStateError(QStringLiteral("The shell's file association exists only on Windows"));
#endif
  }

  QProcess process;
  process.setProgram(info.Program);
#ifdef Q_OS_WIN
  // explorer reads "/select,"path"" as it stands; Windows' own quoting of the list would break it.
  process.setNativeArguments(info.Arguments.join(u' '));
#else
  process.setArguments(info.Arguments);
#endif
  process.setStandardInputFile(QProcess::nullDevice());
  qint64 pid = 0;
  if (!process.startDetached(&pid)) {
    throw ChildProcessException(
        QStringLiteral("Could not start %1: %2").arg(info.Program, process.errorString()));
  }
  return pid;
}

}  // namespace quintavel
