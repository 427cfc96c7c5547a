#pragma once

namespace quintavel {

// Registers the embedded fonts (Inter in the weights the views use, and the icon font) and makes
// Inter the application font. Call once the application object exists. Returns whether every
// font loaded; each one that did not is named in a warning.
bool LoadApplicationFonts();

}  // namespace quintavel
