#pragma once

#include <QString>
#include <optional>

namespace quintavel {

// Where the companion tool's executable is: the custom location from the settings when it is
// not empty or white space, else "harrowmint/harrowmint" in the application folder. A path
// only; no file need exist there.
QString HarrowmintExecutablePath(const std::optional<QString>& custom_location,
                                 const QString& application_folder);

}  // namespace quintavel
