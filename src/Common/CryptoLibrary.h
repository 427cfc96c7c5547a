#pragma once

namespace quintavel {

// Keeps OpenSSL's shared state until the process is gone. By default OpenSSL frees it from an
// exit handler, while a worker thread that used it (SSH and git transfers run on the thread pool)
// may still be in its thread-exit cleanup: QThread::wait returns before a thread's thread-local
// destructors have run, so the main thread can reach the exit handlers while the worker's
// cleanup still uses that state, and the process crashes on its way out. Must be called before
// anything else uses OpenSSL, first thing in main.
void KeepCryptoLibraryUntilExit();

}  // namespace quintavel
