/*
 * Runs the curl program as a child process and turns its output into a status, headers and a body.
 * The child writes into a pipe that is read to its end before the child is waited for, and only
 * then is the text parsed.
 */
#include "tests/sim/CurlTool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/AsciiText.h"

extern char** environ;

namespace vtest {
namespace {

void parseAnswer(const std::string& out, CurlResult& result) {
    // With -i curl prints the status line and headers, a blank line, then the body.
    std::size_t headEnd = out.find("\r\n\r\n");
    // Output that is no complete HTTP answer leaves status, headers and body as they were.
    if (out.rfind("HTTP/", 0) != 0 || headEnd == std::string::npos) return;
    std::string head = out.substr(0, headEnd);
    result.body = out.substr(headEnd + 4);
    std::size_t lineEnd = head.find("\r\n");
    std::string statusLine = head.substr(0, lineEnd);
    std::size_t space = statusLine.find(' ');
    // For "HTTP/1.1 404 Not Found" the number is read from after the first space and ends at the
    // next, giving 404.
    if (space != std::string::npos) result.status = std::atoi(statusLine.c_str() + space + 1);
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            // Names are stored in lower case, so header() must be asked in lower case too.
            const std::string name = plat::asciiLowercase(line.substr(0, colon));
            std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
            result.headers.emplace(name, valueStart == std::string::npos ? "" : line.substr(valueStart));
        }
        pos = end + 2;
    }
}

}  // namespace

std::string CurlResult::header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

CurlResult runCurl(const std::vector<std::string>& args) {
    // curl heeds -q, which skips its configuration file, only as the first argument.
    std::vector<std::string> all{"curl", "-q", "--silent", "--include", "--noproxy", "*", "--max-time", "20"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of the list above, which must not change until the
    // spawn is done.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    CurlResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end open, read() would never report the end of the output.
    close(fds[1]);
    std::string out;
    if (spawned == 0) {
        char buffer[4096];
        for (;;) {
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0) {
                out.append(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
    }
    close(fds[0]);
    if (spawned != 0) return result;
    int status = 0;
    // Waiting before the pipe was drained could hang, with curl stuck on a full pipe.
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    parseAnswer(out, result);
    return result;
}

}  // namespace vtest
