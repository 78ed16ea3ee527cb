#pragma once

// An output file written under a temporary name in its final directory and
// renamed into place on commit, so the final name only ever holds a whole
// file. Dropped uncommitted (error, exception, SIGINT/SIGTERM), the temporary
// file is removed. The name "-" is standard output: the file is then an
// unnamed temporary one, copied out on commit (a WAV header is complete only
// at the end).

#include <string>

namespace velmora_cli {

constexpr const char* kStandardOutput = "-";

// Whether path names a regular file (following links).
bool isRegularFile(const std::string& path);

// Throws CliError(outputExists) when path exists and force is false.
void checkOutputFree(const std::string& path, bool force);

class PendingOutput {
public:
    // Throws CliError(outputUnwritable) when the temporary file cannot be made.
    PendingOutput(std::string finalPath, bool force);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    int fd() const { return fd_; }
    const std::string& finalPath() const { return finalPath_; }

    // Write all bytes; throw CliError(outputUnwritable).
    void writeAll(const std::string& bytes) { writeBytes(bytes.data(), bytes.size()); }
    void writeBytes(const void* data, std::size_t size);
    void writeAt(std::size_t offset, const std::string& bytes);
    // Flushes, closes and renames. Throws CliError(outputExists) if the final
    // name appeared meanwhile without force, CliError(outputUnwritable) otherwise.
    void commit();

private:
    void fail(const std::string& what) const;
    void copyToStandardOutput();
    std::string finalPath_;
    std::string tempPath_;
    bool force_;
    bool toStandardOutput_ = false;
    int fd_ = -1;
    int slot_ = -1;
    bool committed_ = false;
};

// Removes every uncommitted temporary file when the program is interrupted
// (SIGINT, SIGTERM, SIGHUP) or crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT), then exits with 128 + the signal number.
void installOutputCleanupHandlers();

}  // namespace velmora_cli
