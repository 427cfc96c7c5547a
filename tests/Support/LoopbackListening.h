#pragma once

#include <QtGlobal>

namespace quintavel::testing {

// Whether process `pid` itself holds a socket listening on 127.0.0.1:`port` (read from /proc).
// Servers the tests start wait on this rather than on a connection: under load another test's
// server can take a probed free port first, and a connection would then reach that one.
bool ProcessListensOn(qint64 pid, int port);

}  // namespace quintavel::testing
