#include "support/refusing_port.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// The wildcard address of both families holds the port on every local
// address, so a refused connection stays refused whichever loopback name or
// address a test gives. No SO_REUSEADDR or SO_REUSEPORT: with either, a
// socket that sets it too could bind the port beside this one.
int bindWildcard(int &port)
{
    const int dual = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (dual >= 0) {
        const int no = 0;
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        socklen_t length = sizeof address;
        if (::setsockopt(dual, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no) == 0
            && ::bind(dual, reinterpret_cast<sockaddr *>(&address), length) == 0
            && ::getsockname(dual, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
            port = ntohs(address.sin6_port);
            return dual;
        }
        ::close(dual);
    }
    // A machine without IPv6: the IPv4 wildcard holds every IPv4 address.
    const int single = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (single < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (::bind(single, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::getsockname(single, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(single);
        return -1;
    }
    port = ntohs(address.sin_port);
    return single;
}
} // namespace

RefusingPort::RefusingPort()
{
    m_socket = bindWildcard(m_port);
    if (m_socket < 0)
        qFatal("No port could be held for refused connections: %s", std::strerror(errno));
}

RefusingPort::~RefusingPort() { ::close(m_socket); }

QString RefusingPort::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
