#pragma once

#include <QString>

namespace quintavel {

// This machine's folder name in a release folder ("linux-x64", "osx-arm64", "win-x64", ...), as
// the application's and the companion tool's release folders both lay out their packages.
QString ReleasePlatformIdentifier();

}  // namespace quintavel
