#pragma once

#include <QString>

namespace quintavel {

// A switch for tests that must see what a crash or a failing disk does in the middle of a journal
// write. Every place that changes a journal file on disk (the atomic replace, a delete, the
// operation log) calls BeforeWrite first. Inert unless armed: by Arm() in a test, or by the
// environment variable QUINTAVEL_TEST_WRITE_FAULT, read once, as "kill:N" (the process kills
// itself with SIGKILL just before its Nth write) or "fail:N" (the Nth write fails).
class WriteFaults {
 public:
  // FailFrom: the `nth` write and every one after it fail (a disk that stays broken).
  enum class Kind { None, Kill, Fail, FailFrom };

  // From now on, the `nth` write (counting from 1) kills the process or fails.
  static void Arm(Kind kind, int nth);
  static void Disarm();
  // Writes seen since the last Arm() (or the start of the process).
  static int WritesSeen();

  // Throws Exception("Injected write failure: <path>") or kills the process when the armed write
  // has come; otherwise only counts. A step that must not fail once an operation has been
  // reported done (`can_fail` false: removing the operation log) is a kill point only.
  static void BeforeWrite(const QString& path, bool can_fail = true);
};

}  // namespace quintavel
