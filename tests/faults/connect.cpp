// Tries to connect to a local socket; says whether it could, for the tests that keep users apart.
// Usage: fault_connect PATH   (exit 0: connected; 1: refused, with the reason; 2: bad use)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || std::strlen(argv[1]) >= sizeof(sockaddr_un::sun_path)) {
        std::fprintf(stderr, "usage: fault_connect PATH\n");
        return 2;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, argv[1]);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::printf("%s\n", std::strerror(errno));
        close(fd);
        return 1;
    }
    std::printf("connected\n");
    close(fd);
    return 0;
}
