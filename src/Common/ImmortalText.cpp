#include "Common/ImmortalText.h"

#include <QHash>
#include <mutex>

namespace quintavel {

QString ImmortalText(const QString& text) {
  static std::mutex mutex;
  // Never freed: the texts handed out point into it.
  static auto* kept = new QHash<QString, QString>();
  std::lock_guard guard(mutex);
  auto found = kept->constFind(text);
  if (found == kept->cend()) found = kept->insert(text, text);
  return QString::fromRawData(found->constData(), found->size());
}

}  // namespace quintavel
