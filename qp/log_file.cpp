// Opening a fixed-name log file without following links (log_file.h).
#include "qp/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QoMathLA {

namespace {

// A descriptor of the emptied file, or -1. Not truncated by the open: a
// hard link to another file is found by its link count before anything of
// it is lost. O_NONBLOCK keeps a FIFO under the name from blocking the open.
// A file that is empty already (a new one) is not truncated: on ext4 a
// truncation to size 0 makes the close write the file's data out to the
// disk at once, which costs a small solve more than the solve itself.
int openLogDescriptor(const char* name)
{
    const int fd = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        (st.st_size != 0 && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

std::FILE* openLogFile(const char* name)
{
    const int fd = openLogDescriptor(name);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "w");
    if (!f) close(fd);
    return f;
}

bool writeLogFile(const char* name, const std::string& text)
{
    const int fd = openLogDescriptor(name);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0 && done == text.size();
}

} // namespace QoMathLA
