#include "Common/ImmortalText.h"

#include <QHash>
#include <mutex>

namespace quintavel {

const QString& ImmortalTextObject(const QString& text) {
  static std::mutex mutex;
  // Never freed: the texts handed out point into it. Each kept text is an object of its own,
  // which stays where it is while the table grows.
  static auto* kept = new QHash<QString, const QString*>();
  std::lock_guard guard(mutex);
  auto found = kept->constFind(text);
  if (found == kept->cend()) {
    const auto* owned = new QString(text);
    found =
        kept->insert(*owned, new QString(QString::fromRawData(owned->constData(), owned->size())));
  }
  return **found;
}

QString ImmortalText(const QString& text) { return ImmortalTextObject(text); }

}  // namespace quintavel

#if defined(__SANITIZE_ADDRESS__)
// What LeakSanitizer must pass over, for every program that links this file (all that read a
// journal): the kept texts, which are kept until the end on purpose; and the match data that
// libgit2 1.5 leaves behind when a regular expression of its configuration search finds nothing
// (its own leak, under every remote look-up).
extern "C" const char* __lsan_default_suppressions() {
  // (The library by its file: its frames beneath PCRE2's allocations carry no names.)
  return "leak:quintavel::ImmortalTextObject\n"
         "leak:libpcre2-8.so\n";
}
#endif
