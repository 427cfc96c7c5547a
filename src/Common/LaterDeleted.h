#pragma once

#include <QObject>
#include <memory>

namespace quintavel {

// Releases a QObject with deleteLater: for an object owned by a coroutine that resumes inside one
// of the object's own signals, which must not delete it while the signal runs.
struct LaterDeleter {
  void operator()(QObject* object) const { object->deleteLater(); }
};

template <class T>
using LaterDeleted = std::unique_ptr<T, LaterDeleter>;

}  // namespace quintavel
