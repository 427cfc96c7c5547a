#pragma once

#include <gtest/gtest.h>

#include <QString>

namespace quintavel::testing {

enum class UnprivilegedRun {
  // Not the superuser: the test goes on here.
  Here,
  // The superuser ran the test again as "nobody" in a child of this program; its outcome is
  // reported, and the test ends here.
  Done,
  // The superuser has no way here to run as another user.
  Impossible,
};

// File permissions do not bind the superuser, and tests run as root in CI. A test of what they
// refuse calls this first: as root it runs again, alone, in a child of this program under
// `setpriv` as nobody (its temporary folders in /tmp), and the child's failures are this
// test's.
UnprivilegedRun RunUnprivileged();

}  // namespace quintavel::testing

// Runs the rest of the test as an unprivileged user (see RunUnprivileged).
#define QUINTAVEL_RUN_UNPRIVILEGED()                                                   \
  do {                                                                                 \
    const ::quintavel::testing::UnprivilegedRun quintavel_run_ =                       \
        ::quintavel::testing::RunUnprivileged();                                       \
    if (quintavel_run_ == ::quintavel::testing::UnprivilegedRun::Impossible) {         \
      GTEST_SKIP() << "running as the superuser, and setpriv cannot run it as nobody"; \
    }                                                                                  \
    if (quintavel_run_ == ::quintavel::testing::UnprivilegedRun::Done) return;         \
  } while (false)
