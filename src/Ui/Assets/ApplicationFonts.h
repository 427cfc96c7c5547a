#pragma once

#include <QByteArray>
#include <QString>

namespace quintavel {

// Registers the embedded fonts (Inter in the weights the views use, and the icon font) and makes
// Inter the application font. Call once the application object exists. Returns whether every
// font loaded; each one that did not is named in a warning.
bool LoadApplicationFonts();

// The bytes of a font file, embedded (":/...") or on disk; empty when it cannot be read. An
// embedded file stored uncompressed is handed out where it lies in the program, not copied: a
// font registered from a copy is held on the heap whole, and read once more for each face drawn
// with it, where in place only the pages the font engine reads are loaded, and can be dropped
// again by the system.
QByteArray FontFileBytes(const QString& path);

}  // namespace quintavel
