#pragma once

#include <QByteArray>
#include <QString>
#include <utility>

namespace quintavel {

// Prepares a file's bytes before they are stored: an image is re-encoded, anything else passes
// through. Answers the bytes to store and the file name whose extension the stored name takes.
class IResizesImage {
 public:
  virtual ~IResizesImage() = default;
  virtual std::pair<QByteArray, QString> Process(const QByteArray& bytes,
                                                 const QString& file_name) const = 0;
};

}  // namespace quintavel
