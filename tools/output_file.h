#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// An output file that is written whole or not at all. The text goes to a
// temporary file created beside the target when the object is made (so an
// unwritable path is reported before any work is done); commit() renames it
// over the target, which keeps the mode it had. Without commit() (an error
// on the way) the temporary is removed and the target is untouched, also
// when a signal that ends the process arrives (SIGINT, SIGTERM, SIGHUP,
// SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ).
//
// A symbolic link is followed: the file it leads to is replaced and the
// link stays; a link to nothing is refused. A target that is not a regular
// file (a device such as /dev/null, a FIFO) is never replaced: the text is
// collected in memory and written into it on commit(). A target that is the
// same file as one of the inputs is refused. The path "-" collects the text
// in memory and writes it to standard output on commit().
namespace qomath_tool {

// True when path names a regular file of one link, not through a symbolic
// link: a log the library was able to write under its fixed name.
bool isRegularFile(const std::string& path);

// The warning for a log the library could not write under its fixed name.
std::string logNotWritten(const std::string& name);

class OutputFile {
public:
    // inputs: the paths the command reads ("-" and missing files are skipped).
    explicit OutputFile(std::string path, const std::vector<std::string>& inputs = {});
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    std::ostream& stream();
    const std::string& path() const { return path_; }
    // Throws UsageError when the text could not be written or renamed.
    void commit();

private:
    std::string path_;
    std::string target_;     // the regular file that commit() replaces (a link's target)
    bool direct_ = false;    // a device or FIFO, written in place on commit()
    std::string temporary_;
    std::ofstream file_;
    std::ostringstream memory_;
    bool committed_ = false;
    int slot_ = -1;  // in the list of temporaries removed on an interrupt
};

} // namespace qomath_tool
