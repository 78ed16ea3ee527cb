/*
 * Collects output in a temporary file and puts it in place only on commit. The constructor enters
 * the temporary name in a fixed table that the signal handler reads, so an interrupted run can
 * delete the file; the destructor does the same after errors and exceptions. A commit renames
 * first and clears the table entry last. For standard output the file loses its name at once,
 * needs no entry, and is copied out on commit instead.
 */
#include "pending_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli_error.h"

namespace velmora_cli {

namespace {

// Temporary names the signal handler removes; fixed storage, since the
// handler may only call async-signal-safe functions.
constexpr int kSlots = 8;
constexpr std::size_t kPathMax = 4096;
char pendingPaths[kSlots][kPathMax];
volatile std::sig_atomic_t pendingUsed[kSlots];

// Returns -1 when the path and its terminator do not fit or all slots are taken. The output still
// works then, but the signal handler does not know its file.
int claimSlot(const std::string& path)
{
    if (path.size() >= kPathMax)
        return -1;
    for (int i = 0; i < kSlots; ++i)
        if (!pendingUsed[i]) {
            // The path is complete before the flag goes up, so the handler does not unlink half a
            // name.
            std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
            pendingUsed[i] = 1;
            return i;
        }
    return -1;
}

void releaseSlot(int slot)
{
    if (slot >= 0)
        pendingUsed[slot] = 0;
}

// Keeps to unlink, write and _exit, which are allowed in signal context. _exit skips destructors
// and stdio flushing; SIGINT, number 2, ends with status 130.
extern "C" void removePendingAndExit(int signal)
{
    for (int i = 0; i < kSlots; ++i)
        if (pendingUsed[i])
            unlink(pendingPaths[i]);
    if (signal != SIGINT && signal != SIGTERM && signal != SIGHUP) {
        // A fault, most likely inside a plug-in: say so in one line.
        char text[] = "velmora4: crashed (signal NN)\n";
        // Indexes 26 and 27 are the two N's in the text, so rewording it means recounting them.
        text[26] = static_cast<char>('0' + signal / 10 % 10);
        text[27] = static_cast<char>('0' + signal % 10);
        const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
        (void)ignored;
    }
    _exit(128 + signal);
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/out.wav" must give "/", not an empty name; "a/out.wav" gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void installOutputCleanupHandlers()
{
    struct sigaction action {};
    action.sa_handler = removePendingAndExit;
    sigemptyset(&action.sa_mask);
    // SIGABRT is included because an uncaught exception ends in abort(), where destructors may not
    // have run.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void checkOutputFree(const std::string& path, bool force)
{
    if (path == kStandardOutput)
        return;
    struct stat info {};
    // lstat looks at the link itself, so a dangling symbolic link counts as an existing output.
    // The directory check holds even with force, since a file cannot be renamed over a directory.
    if (lstat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            throw CliError(ExitCode::outputUnwritable, "cannot write " + path + ": it is a directory");
        if (!force)
            throw CliError(ExitCode::outputExists, "output " + path + " exists (use --force to replace it)");
    }
}

PendingOutput::PendingOutput(std::string finalPath, bool force) : finalPath_(std::move(finalPath)), force_(force)
{
    if (finalPath_ == kStandardOutput) {
        toStandardOutput_ = true;
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/velmora4-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = mkstemp(name.data());
        if (fd_ < 0)
            fail("cannot create a temporary file in " + pattern.substr(0, pattern.rfind('/')));
        // Without a name the file lasts only as long as its descriptor, so no way of exiting
        // leaves it behind.
        unlink(name.data());
        return;
    }
    if (finalPath_.empty() || finalPath_.back() == '/')
        throw CliError(ExitCode::outputUnwritable, "cannot write \"" + finalPath_ + "\": not a file name");
    checkOutputFree(finalPath_, force_);
    // rename works only within one file system, hence the final directory. "out/a.wav" becomes
    // "out/.a.wav.tmp-" plus six characters.
    std::string pattern = directoryOf(finalPath_) + "/." + baseOf(finalPath_) + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0)
        fail("cannot create a file in " + directoryOf(finalPath_));
    tempPath_ = name.data();
    slot_ = claimSlot(tempPath_);
    // mkstemp makes the file private; give it the usual mode for new files.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so the old one goes straight back. A mask of 022
    // gives mode 0644.
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
}

PendingOutput::~PendingOutput()
{
    if (committed_)
        return;
    if (fd_ >= 0)
        close(fd_);
    if (!tempPath_.empty())
        unlink(tempPath_.c_str());
    releaseSlot(slot_);
}

void PendingOutput::fail(const std::string& what) const
{
    throw CliError(ExitCode::outputUnwritable, "cannot write " + finalPath_ + ": " + what + " (" +
                                                   std::strerror(errno) + ")");
}

void PendingOutput::writeBytes(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // write may take fewer bytes than asked; the loop resumes after those taken and repeats a
        // call that a signal interrupted.
        const ssize_t n = write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("write failed");
        done += static_cast<std::size_t>(n);
    }
}

void PendingOutput::writeAt(std::size_t offset, const std::string& bytes)
{
    // pwrite leaves the file offset alone, so earlier bytes can be patched and writeBytes still
    // continues where it stopped. A short write counts as a failure.
    if (pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size()))
        fail("write failed");
}

void PendingOutput::copyToStandardOutput()
{
    // Writing left the offset behind the last byte, so reading back has to rewind first.
    if (lseek(fd_, 0, SEEK_SET) != 0)
        fail("seek failed");
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = read(fd_, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("read back failed");
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(STDOUT_FILENO, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw CliError(ExitCode::outputUnwritable, std::string("cannot write to standard output (") +
                                                               std::strerror(errno) + ")");
            done += w;
        }
    }
    close(fd_);
    fd_ = -1;
    committed_ = true;
}

void PendingOutput::commit()
{
    if (toStandardOutput_) {
        copyToStandardOutput();
        return;
    }
    if (fd_ >= 0) {
        // Syncing before the rename keeps the final name from pointing at data not yet on disk.
        // EINVAL means the file does not support syncing and is let through.
        if (fsync(fd_) != 0 && errno != EINVAL)
            fail("flush failed");
        const int fd = fd_;
        // Cleared before close, because a failed close throws and the destructor would otherwise
        // close the same number again.
        fd_ = -1;
        if (close(fd) != 0)
            fail("close failed");
    }
    if (force_) {
        if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
            fail("rename failed");
    } else if (renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, finalPath_.c_str(), RENAME_NOREPLACE) != 0) {
        // The no-replace rename tests and renames in one step, so a file that appeared after the
        // constructor's check is kept.
        if (errno == EEXIST)
            throw CliError(ExitCode::outputExists, "output " + finalPath_ + " exists (use --force to replace it)");
        if (errno != EINVAL && errno != ENOSYS)
            fail("rename failed");
        // File systems without no-replace renames: check, then rename.
        checkOutputFree(finalPath_, false);
        if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
            fail("rename failed");
    }
    committed_ = true;
    // Released only after the rename: until then a signal must still find the name to remove the
    // file.
    releaseSlot(slot_);
}

}  // namespace velmora_cli
