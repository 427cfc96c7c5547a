#pragma once

// Lets GoogleTest print Qt texts readably in failure messages (it would dump their bytes).
// Included in every test source through the test programs' precompiled header.

#include <QByteArray>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
  *out << '"' << bytes.toStdString() << '"';
}
