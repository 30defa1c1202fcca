#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vtest {

// A Secret Service of its own: a session bus (dbus-daemon) and a keyring daemon (gnome-keyring) with
// an unlocked default keyring, both living in a temporary folder that stands for the home. Nothing
// of the user's session is reached. When they cannot start, `problem()` says why.
class PrivateSecretService {
public:
    PrivateSecretService() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-secrets-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            problem_ = "cannot make a temporary folder";
            return;
        }
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "run");
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
        env_ = {"HOME=" + dir_.string(),
                "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                "XDG_DATA_HOME=" + (dir_ / "data").string(),
                "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                "XDG_CACHE_HOME=" + (dir_ / "cache").string(),
                "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};

        if (!startBus()) return;
        env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
        std::string out;
        // The keyring daemon creates and unlocks the "login" keyring with the password read here (an
        // empty one ending in a new line); it answers on the bus once it is ready.
        if (run({"gnome-keyring-daemon", "--unlock", "--components=secrets"}, "\n", out) != 0) {
            problem_ = "gnome-keyring-daemon did not start";
            return;
        }
        // It may still be on its way to the bus; gdbus waits for its name, up to a bound.
        if (run({"gdbus", "wait", "--session", "--timeout", "20", "org.freedesktop.secrets"}, "", out) != 0) {
            problem_ = "the Secret Service did not appear on the private bus";
            return;
        }
        if (run({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                 "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                 "org.freedesktop.secrets"},
                "", out) != 0) {
            problem_ = "no Secret Service on the private bus";
            return;
        }
        // "(uint32 1234,)"
        const auto digits = out.find_first_of("0123456789", out.find("uint32"));
        if (digits != std::string::npos) keyringPid_ = std::atoi(out.c_str() + digits);
        // Held by a descriptor while it is known alive: the daemon is no child of ours, and its number,
        // once it ends, may go to another process (a test running beside this one) before the end.
        if (keyringPid_ > 0) keyring_ = static_cast<int>(syscall(SYS_pidfd_open, keyringPid_, 0));
        running_ = keyring_ >= 0;
        if (!running_) problem_ = "the Secret Service gave no process id";
    }

    ~PrivateSecretService() {
        // Only the two daemons started here, by their process ids.
        if (keyring_ >= 0) {
            syscall(SYS_pidfd_send_signal, keyring_, SIGTERM, nullptr, 0);
            close(keyring_);
        }
        if (busPid_ > 0) {
            kill(busPid_, SIGTERM);
            waitpid(busPid_, nullptr, 0);
        }
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    bool running() const { return running_; }
    const std::string& problem() const { return problem_; }
    const std::string& address() const { return address_; }

    // Runs a command against the private bus; its exit status, its output in `out`.
    int run(const std::vector<std::string>& argv, const std::string& input, std::string& out) const {
        out.clear();
        int in[2], output[2];
        if (pipe(in) != 0) return -1;
        if (pipe(output) != 0) {
            close(in[0]);
            close(in[1]);
            return -1;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        for (int fd : {in[0], in[1], output[0], output[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env_) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(output[1]);
        if (spawned == 0 && !input.empty()) {
            // A daemon that ends without reading must not end the test with SIGPIPE.
            struct sigaction ignore {
            }, previous{};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ignore, &previous);
            const ssize_t written = write(in[1], input.data(), input.size());
            sigaction(SIGPIPE, &previous, nullptr);
            (void)written;
        }
        close(in[1]);
        char buffer[4096];
        for (ssize_t n; spawned == 0 && (n = read(output[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        close(output[0]);
        if (spawned != 0) return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // The bus runs as a child of this process and ends with it, even when a test crashes (the keyring
    // daemon ends when its bus goes).
    bool startBus() {
        const std::string program = findProgram("dbus-daemon");
        int output[2];
        if (program.empty() || pipe(output) != 0) {
            problem_ = "dbus-daemon is not installed";
            return false;
        }
        std::vector<std::string> argv = {program, "--session", "--nofork", "--nopidfile",
                                         "--print-address=1"};
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env_) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            dup2(output[1], 1);
            if (int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, 2);
            close(output[0]);
            close(output[1]);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(output[1]);
        if (pid < 0) {
            close(output[0]);
            problem_ = "cannot start dbus-daemon";
            return false;
        }
        busPid_ = pid;
        // The address is one line; the bus keeps its output open.
        char c = 0;
        while (read(output[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(output[0]);
        if (address_.empty()) problem_ = "dbus-daemon gave no address";
        return !address_.empty();
    }

    static std::string findProgram(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::string folders = path ? path : "/usr/bin:/bin";
        for (std::size_t start = 0; start <= folders.size();) {
            const auto end = std::min(folders.find(':', start), folders.size());
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
        return "";
    }

    std::filesystem::path dir_;
    std::vector<std::string> env_;
    std::string address_;
    std::string problem_;
    pid_t busPid_ = -1;
    pid_t keyringPid_ = -1;
    int keyring_ = -1;  // a process descriptor of the keyring daemon
    bool running_ = false;
};

}  // namespace vtest
