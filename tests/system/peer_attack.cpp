// A small stand-in for another user's program on the same machine, run by
// the tests under another user id. It tries the plain links the way such a
// program would and prints one line saying what came of it:
//
//   peer_attack tcp PORT TEXT       connect to 127.0.0.1:PORT, send TEXT,
//                                   read until the other side closes
//                                   -> "closed BYTES" / "connect failed ERRNO"
//   peer_attack local PATH TEXT     connect to the local channel PATH, send
//                                   TEXT as one record of the local link
//                                   -> "closed BYTES" / "connect failed ERRNO"
//   peer_attack listen PORT         listen on 127.0.0.1:PORT, print
//                                   "listening", then take connections and
//                                   count what they send until stdin closes
//                                   -> "connections N bytes B"
// Standard C++ and POSIX only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Reads until the peer closes (or 10 s pass); the bytes read.
long Drain(int fd) {
    long total = 0;
    char buf[4096];
    for (int idle = 0; idle < 100;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) == 0) {
            ++idle;
            continue;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return total;
        total += n;
    }
    return total;
}

int Finish(int fd, const std::string& text) {
    if (::write(fd, text.data(), text.size()) < 0 && errno != EPIPE && errno != ECONNRESET) {
        std::printf("write failed %d\n", errno);
        return 1;
    }
    std::printf("closed %ld\n", Drain(fd));
    return 0;
}

int Tcp(int port, const std::string& text) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        std::printf("connect failed %d\n", errno);
        return 0;
    }
    return Finish(fd, text);
}

int Local(const char* path, const std::string& text) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        std::printf("connect failed %d\n", errno);
        return 0;
    }
    // Identifier 3, a sequence number and the byte count, little-endian,
    // then the text and its zero.
    const uint32_t words[3] = {3, 1, uint32_t(text.size() + 1)};
    std::string record(reinterpret_cast<const char*>(words), sizeof words);
    record += text;
    record += '\0';
    return Finish(fd, record);
}

int Listen(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in a = Loopback(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        std::printf("listen failed %d\n", errno);
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
    long connections = 0, bytes = 0;
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0)
            break;
        if (fds[0].revents)
            break; // the test is done
        if (fds[1].revents & POLLIN) {
            const int c = ::accept(fd, nullptr, nullptr);
            if (c >= 0) {
                ++connections;
                fds.push_back({c, POLLIN, 0});
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                bytes += n;
                continue;
            }
            ::close(fds[i].fd);
            fds.erase(fds.begin() + long(i));
            --i;
        }
    }
    std::printf("connections %ld bytes %ld\n", connections, bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN); // a peer that closed first is an answer, not an end
    if (argc == 4 && std::strcmp(argv[1], "tcp") == 0)
        return Tcp(std::atoi(argv[2]), argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "local") == 0)
        return Local(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "listen") == 0)
        return Listen(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: peer_attack tcp PORT TEXT | local PATH TEXT | listen PORT\n");
    return 2;
}
