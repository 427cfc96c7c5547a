#pragma once

#include <QLocale>

namespace quintavel::testing {

// Sets the process's default locale for one test (collation, number forms) and puts the
// previous one back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedLocale() { QLocale::setDefault(previous_); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  QLocale previous_;
};

}  // namespace quintavel::testing
