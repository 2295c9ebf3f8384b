#pragma once
#include <fstream>
#include <sstream>
#include <string>

// An output file that is written whole or not at all. The text goes to a
// temporary file created beside the target when the object is made (so an
// unwritable path is reported before any work is done); commit() renames it
// over the target. Without commit() (an error on the way) the temporary is
// removed and the target is untouched, also when a signal (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE) ends the process. The path "-" collects the text in
// memory and writes it to standard output on commit().
namespace qomath_tool {

class OutputFile {
public:
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    std::ostream& stream();
    const std::string& path() const { return path_; }
    // Throws UsageError when the text could not be written or renamed.
    void commit();

private:
    std::string path_;
    std::string temporary_;
    std::ofstream file_;
    std::ostringstream memory_;
    bool committed_ = false;
    int slot_ = -1;  // in the list of temporaries removed on an interrupt
};

} // namespace qomath_tool
