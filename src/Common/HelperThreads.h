#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <memory>

namespace quintavel {

// The process's long-lived helper threads and pools, each made on first use by a function-local
// static. As the application object goes away they are stopped: a thread's loop ends once what
// was posted to it before has run, a pool drops what has not started and waits for the rest. So
// no helper work runs on while the process exits, and the static's destructor frees what is
// left. After the stop a receiver takes posted work without running it; a pool still runs what it
// is given, and its static's destructor waits for that.
class HelperThread {
 public:
  explicit HelperThread(const QString& name);
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Lives on the thread: queued calls to it run there.
  QObject* Receiver() const { return receiver_.get(); }
  QThread* Thread() const { return thread_.get(); }

  // Runs what was posted so far, then ends the thread and waits for it; from the thread itself
  // it only ends the loop.
  void Stop();

 private:
  std::unique_ptr<QThread> thread_;
  std::unique_ptr<QObject> receiver_;
};

class HelperPool {
 public:
  explicit HelperPool(int max_threads);
  ~HelperPool();
  HelperPool(const HelperPool&) = delete;
  HelperPool& operator=(const HelperPool&) = delete;

  QThreadPool& Pool() { return pool_; }

  void Stop();

 private:
  QThreadPool pool_;
};

}  // namespace quintavel
