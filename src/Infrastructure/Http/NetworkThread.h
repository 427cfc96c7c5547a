#pragma once

#include <QObject>

namespace quintavel {

// An object living on the process's network thread, whose event loop runs every transfer (a
// QNetworkAccessManager answers on the thread that made it). Work queued to it must not block.
// The thread is drained and stopped when the application object goes away.
QObject* NetworkThreadReceiver();

}  // namespace quintavel
