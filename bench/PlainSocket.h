// Plain POSIX sockets on loopback, for the baselines (no Qt, no code of the
// channels) and for capturing the bytes a peer really sends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace plainsock {

inline sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

inline void noDelay(int fd)
{
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A listening socket on a free loopback port; -1 on failure.
inline int listenLoopback(uint16_t& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

inline int connectLoopback(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = loopback(port);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    noDelay(fd);
    return fd;
}

inline bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

inline bool writeAll(int fd, const std::string& s)
{
    return writeAll(fd, s.data(), s.size());
}

// Reads into pending until it holds a '\n', then moves that line (with its
// line end) to line. False when the connection ends first.
inline bool readLine(int fd, std::string& pending, std::string& line)
{
    size_t end;
    while ((end = pending.find('\n')) == std::string::npos) {
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pending.append(buf, size_t(n));
    }
    line.assign(pending, 0, end + 1);
    pending.erase(0, end + 1);
    return true;
}

} // namespace plainsock

namespace plainsock {

// Sends each line (with CR LF) and collects the first reply line to each that
// is not a '+' notice, as the peer sent it. A line that gets no reply within
// 5 s ends the replay; replies then holds what came.
inline std::vector<std::string> replay(uint16_t port, const std::vector<std::string>& lines)
{
    std::vector<std::string> replies;
    const int fd = connectLoopback(port);
    if (fd < 0)
        return replies;
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string pending, line;
    for (const std::string& request : lines) {
        if (!writeAll(fd, request + "\r\n"))
            break;
        bool got = false;
        while (readLine(fd, pending, line)) {
            if (!line.empty() && line[0] == '+')
                continue;
            got = true;
            break;
        }
        if (!got)
            break;
        replies.push_back(line);
    }
    close(fd);
    return replies;
}

} // namespace plainsock
