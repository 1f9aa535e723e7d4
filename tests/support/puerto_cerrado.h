#pragma once
// A loopback port on which nothing listens: one the system hands out, let go at once.
// A client sent there meets a refused connection, as when the server is down.

#include <QHostAddress>
#include <QTcpServer>

namespace qxtest {

// 0 when no port could be taken.
inline quint16 puertoCerrado() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    return s.serverPort();
}

}  // namespace qxtest
