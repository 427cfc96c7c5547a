#pragma once

#include <QString>

namespace quintavel {

// A copy of `text` kept until the process ends, handed out as a QString that refers to it without
// owning it, so copying it counts no reference: for the few texts that very many objects hold
// (the file names of records), whose shared count every copy of every record would otherwise
// change. Equal texts give the same characters. Any thread.
QString ImmortalText(const QString& text);

// The same kept copy as one QString that itself lives until the process ends: equal texts give
// the same object, so they compare by address. Any thread.
const QString& ImmortalTextObject(const QString& text);

}  // namespace quintavel
