#pragma once

#include <QString>
#include <optional>

namespace quintavel {

// The local path of a file name that a remote sent, inside `folder`; nothing for a name that
// could lead elsewhere (empty, absolute, with "." or ".." segments, empty segments, a backslash
// or a NUL character). Remote listings are outside input: a store's key must never name a file
// outside the folder it is downloaded into.
std::optional<QString> LocalPathInside(const QString& folder, const QString& relative_path);

}  // namespace quintavel
