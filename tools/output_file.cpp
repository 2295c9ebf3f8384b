#include "output_file.h"

#include "tool_error.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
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
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, removeTemporaries);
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

OutputFile::OutputFile(std::string path) : path_(std::move(path))
{
    if (path_ == "-") return;
    if (path_.empty()) throw UsageError("an output file name is empty");
    struct stat target;
    if (stat(path_.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
        throw UsageError(path_ + ": is a directory, not an output file");
    std::vector<char> name(path_.begin(), path_.end());
    const char suffix[] = ".tmp-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);  // with the terminating zero
    // No interrupt between creating the temporary and listing it for removal.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&blocked, s);
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    int fd = mkstemp(name.data());
    if (fd >= 0) slot_ = registerTemporary(name.data());
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) throw UsageError(path_ + ": cannot create the output file (" + std::strerror(errno) + ")");
    // mkstemp makes the file private; give it the permissions a plain create would.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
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
    if (temporary_.empty()) {
        std::cout << memory_.str() << std::flush;
        committed_ = true;
        return;
    }
    file_.flush();
    bool good = static_cast<bool>(file_);
    file_.close();
    if (!good || file_.fail()) throw UsageError(path_ + ": writing the output file failed");
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw UsageError(path_ + ": cannot replace the output file (" + std::strerror(errno) + ")");
    committed_ = true;
    forgetTemporary(slot_);
    slot_ = -1;
}

} // namespace qomath_tool
