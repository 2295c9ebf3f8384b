#include "output_file.h"

#include "tool_error.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace qomath_tool {

namespace {

// Temporaries that an interrupt (Ctrl-C, a kill) must not leave behind: the
// signal handler unlinks them, then lets the signal end the process.
constexpr int kMaxTemporaries = 8;
// The signals whose default action ends the process and that a user or the
// system sends to a running tool.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};
char g_temporaries[kMaxTemporaries][4096];
volatile sig_atomic_t g_used[kMaxTemporaries];

void removeTemporaries(int signal)
{
    for (int i = 0; i < kMaxTemporaries; ++i)
        if (g_used[i]) unlink(g_temporaries[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int registerTemporary(const std::string& name)
{
    static bool handlersInstalled = false;
    if (!handlersInstalled) {
        for (int s : kEndingSignals) {
            // A signal the tool was started with ignored (nohup) stays ignored.
            struct sigaction current;
            if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
            std::signal(s, removeTemporaries);
        }
        handlersInstalled = true;
    }
    for (int i = 0; i < kMaxTemporaries; ++i)
        if (!g_used[i] && name.size() < sizeof g_temporaries[i]) {
            std::memcpy(g_temporaries[i], name.c_str(), name.size() + 1);
            g_used[i] = 1;
            return i;
        }
    return -1;
}

void forgetTemporary(int slot)
{
    if (slot >= 0) g_used[slot] = 0;
}

} // namespace

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

std::string logNotWritten(const std::string& name)
{
    return "the log " + name +
           " could not be written in the working directory (it is not writable, or a link or another "
           "kind of file has that name)";
}

OutputFile::OutputFile(std::string path, const std::vector<std::string>& inputs) : path_(std::move(path))
{
    if (path_ == "-") return;
    if (path_.empty()) throw UsageError("an output file name is empty");
    struct stat target;
    const bool exists = stat(path_.c_str(), &target) == 0;  // through a symbolic link
    if (exists && S_ISDIR(target.st_mode)) throw UsageError(path_ + ": is a directory, not an output file");
    for (const std::string& input : inputs) {
        struct stat in;
        if (exists && input != "-" && stat(input.c_str(), &in) == 0 && in.st_dev == target.st_dev &&
            in.st_ino == target.st_ino)
            throw UsageError(path_ + ": is the same file as the input " + input + "; choose another output file");
    }
    if (exists && !S_ISREG(target.st_mode)) {
        // A device or FIFO is written, never replaced by a regular file.
        if (access(path_.c_str(), W_OK) != 0)
            throw UsageError(path_ + ": cannot write to it (" + std::strerror(errno) + ")");
        direct_ = true;
        return;
    }
    target_ = path_;
    struct stat link;
    if (lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (!exists) throw UsageError(path_ + ": is a symbolic link to a file that does not exist");
        char* real = realpath(path_.c_str(), nullptr);
        if (!real) throw UsageError(path_ + ": cannot follow the symbolic link (" + std::strerror(errno) + ")");
        target_ = real;
        std::free(real);
    }
    std::vector<char> name(target_.begin(), target_.end());
    const char suffix[] = ".tmp-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);  // with the terminating zero
    // No interrupt between creating the temporary and listing it for removal.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (int s : kEndingSignals) sigaddset(&blocked, s);
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    int fd = mkstemp(name.data());
    if (fd >= 0) slot_ = registerTemporary(name.data());
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) throw UsageError(path_ + ": cannot create the output file (" + std::strerror(errno) + ")");
    // mkstemp makes the file private: give it the mode of the file it
    // replaces, or the one a plain create would.
    if (exists) {
        // Owner and group are kept where the user may (root, or a group of
        // the user's own); the mode in any case, set last.
        if (fchown(fd, target.st_uid, target.st_gid) != 0) errno = 0;
        fchmod(fd, target.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    close(fd);
    temporary_ = name.data();
    file_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!file_) {
        std::remove(temporary_.c_str());
        forgetTemporary(slot_);
        throw UsageError(path_ + ": cannot open the output file for writing");
    }
}

OutputFile::~OutputFile()
{
    if (!committed_ && !temporary_.empty()) {
        file_.close();
        std::remove(temporary_.c_str());
    }
    forgetTemporary(slot_);
}

std::ostream& OutputFile::stream()
{
    if (temporary_.empty()) return memory_;
    return file_;
}

void OutputFile::commit()
{
    if (committed_) return;
    if (direct_) {
        std::ofstream out(path_, std::ios::binary | std::ios::out);
        out << memory_.str();
        out.flush();
        if (!out) throw UsageError(path_ + ": writing the output failed");
        committed_ = true;
        return;
    }
    if (temporary_.empty()) {
        std::cout << memory_.str() << std::flush;
        if (!std::cout) throw NoResult(std::string("writing standard output failed (") + std::strerror(errno) + ")");
        committed_ = true;
        return;
    }
    file_.flush();
    bool good = static_cast<bool>(file_);
    file_.close();
    if (!good || file_.fail()) throw UsageError(path_ + ": writing the output file failed");
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw UsageError(path_ + ": cannot replace the output file (" + std::strerror(errno) + ")");
    committed_ = true;
    forgetTemporary(slot_);
    slot_ = -1;
}

} // namespace qomath_tool
