#pragma once

// A test server on 127.0.0.1 in a process of its own, each connection answered by a process of its
// own: what it sends counts in the test's memory only as far as the test keeps it, and a server that
// stalls or trickles never holds up the test's threads.

#include <netinet/in.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

namespace vtest {

// A socket listening on 127.0.0.1 at a port the system picks, told in `port` (0 when it failed).
inline int listenOnLoopback(int backlog, int& port) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    port = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        listen(listener, backlog) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    return listener;
}

// The accepting process and its connections' processes only accept, fork, read, write and sleep, which
// is safe in a process forked from one with threads: `answer` must keep to that too (no allocation).
class ForkingServer {
public:
    virtual ~ForkingServer() { stop(); }
    ForkingServer(const ForkingServer&) = delete;
    ForkingServer& operator=(const ForkingServer&) = delete;

    int port() const { return port_; }

protected:
    ForkingServer() = default;
    // Listens and forks the accepting process; the last step of a subclass's constructor, so that the
    // process it forks answers as the whole object.
    void start() {
        listener_ = listenOnLoopback(256, port_);
        if (port_ == 0) return;
        parent_ = getpid();
        int ready[2];
        if (pipe(ready) != 0) {
            port_ = 0;
            return;
        }
        pid_ = fork();
        if (pid_ == 0) serve(ready[1]);
        // Until the process let go of what it inherited: its end of the pipe closes with the rest, or
        // with the process.
        close(ready[1]);
        char none;
        while (read(ready[0], &none, 1) < 0 && errno == EINTR) {
        }
        close(ready[0]);
    }
    // Ends the processes; a subclass whose state they use calls it before letting that state go.
    void stop() {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);  // its connections' processes too
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }
    // Answers one connection, in a process of its own that ends once it returns.
    virtual void answer(int connection) = 0;

    // A request's head, read up to its empty line (within 4 KB); what follows it is left unread.
    static std::string readHead(int connection) {
        char request[4096];
        std::size_t got = 0;
        while (got < sizeof request) {
            const ssize_t n = recv(connection, request + got, sizeof request - got, 0);
            if (n <= 0) break;
            got += std::size_t(n);
            if (std::string_view(request, got).find("\r\n\r\n") != std::string_view::npos) break;
        }
        return std::string(request, got);
    }

private:
    // Closes every descriptor but the standard ones, `a` and `b`.
    static void closeAllBut(int a, int b) {
        const unsigned low = static_cast<unsigned>(std::min(a, b)),
                       high = static_cast<unsigned>(std::max(a, b));
        if (low > 3) close_range(3, low - 1, 0);
        if (high > low + 1) close_range(low + 1, high - 1, 0);
        close_range(high + 1, ~0U, 0);
    }

    [[noreturn]] void serve(int ready) {
        setpgid(0, 0);
        // A test that dies leaves no server behind holding its output open.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent_) _exit(0);
        // What the test held when it forked (another server's listener, its clients' sockets) goes: held
        // here, a server the test ended would still take connections that nobody answers.
        closeAllBut(listener_, ready);
        close(ready);
        signal(SIGCHLD, SIG_IGN);  // connections' processes end unwaited for
        for (;;) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            if (fork() == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                close(listener_);
                answer(connection);
                _exit(0);
            }
            close(connection);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    pid_t pid_ = -1;
    pid_t parent_ = -1;
};

}  // namespace vtest
