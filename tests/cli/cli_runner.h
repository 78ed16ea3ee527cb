/*
 * Starts a program with posix_spawn, waits for it to end and hands back its exit code and what it
 * printed; it also moves audio between memory and files through libsndfile. TempDir supplies the
 * scratch directory that a test's files and runProgram's captured output go to, and removes it
 * when it goes out of scope. Trouble in setting up a run or opening an audio file throws
 * std::runtime_error, whereas a program that fails is reported in RunResult for the test to judge.
 */
#pragma once

// Runs the velmora4 program as a child process (no shell) and reads and
// writes the audio files the tests exchange with it.

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace cli_test {

struct RunResult {
    // The exit status, or 128 plus the signal number if a signal ended the program: 139 for signal
    // 11.
    int code;
    std::string out;
    std::string err;
};

// A file that can't be opened reads as an empty string, just as an empty file does.
inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

class TempDir {
public:
    TempDir()
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/velmora4-cli-test-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempDir()
    {
        // Started without a shell, so the path needs no quoting. The wait ensures the directory
        // has been dealt with before the destructor returns; a failed start is passed over, as a
        // destructor should not throw.
        const std::vector<std::string> args{"/bin/rm", "-rf", path_};
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
            waitpid(pid, nullptr, 0);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        // A directory that can't be opened gives an empty list. Names come in the directory's own
        // order, hidden files included.
        if (DIR* dir = opendir(path_.c_str())) {
            while (dirent* e = readdir(dir))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            closedir(dir);
        }
        return names;
    }

private:
    std::string path_;
};

inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& scratchDir)
{
    // Fixed names, so two runs must not share a scratch directory at the same time.
    const std::string outPath = scratchDir + "/.stdout", errPath = scratchDir + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Files rather than pipes: the program can write any amount to both without blocking on a
    // reader.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // The path is used as given, with no PATH search, and the child inherits the tests'
    // environment.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + program);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(outPath),
                     slurp(errPath)};
    // Removed so that the captures do not turn up in TempDir::entries().
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

// Runs the program with stderr on a pseudo-terminal; returns what it showed there.
inline RunResult runOnTerminal(const std::string& program, const std::vector<std::string>& args)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Only stderr is the terminal; stdin and stdout are /dev/null.
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy has to go, or the read loop below would never see the terminal close once
    // the program has ended.
    close(slave);
    if (spawned != 0) {
        close(master);
        throw std::runtime_error("cannot start " + program);
    }
    std::string shown;
    char buffer[256];
    // On Linux the read fails once the last slave descriptor closes, which ends the loop. Reading
    // comes before waitpid because a program facing a full terminal buffer would block and never
    // exit.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    // The terminal text is returned as err; out is empty because stdout was discarded.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", shown};
}

struct Audio {
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<double> samples;  // interleaved
    // Six samples in two channels make 3 frames; an empty Audio gives 0 instead of dividing by
    // zero.
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

inline Audio readAudio(const std::string& path)
{
    // libsndfile wants the format field zero when opening a file to read.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        throw std::runtime_error("cannot read " + path);
    Audio a;
    a.rate = info.samplerate;
    a.channels = info.channels;
    a.format = info.format;
    a.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    // Integer formats arrive scaled to the range -1 to 1, libsndfile's default for doubles.
    sf_readf_double(f, a.samples.data(), info.frames);
    sf_close(f);
    return a;
}

// Channels are given separately; all of equal length.
inline void writeAudio(const std::string& path, int rate, int format, const std::vector<std::vector<float>>& channels)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        throw std::runtime_error("cannot write " + path);
    // The first channel sets the length, so at least one channel is needed. With two channels,
    // frame 3 of channel 1 lands at 3 * 2 + 1 = 7.
    const std::size_t frames = channels[0].size();
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = channels[c][i];
    sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(frames));
    sf_close(f);
}

}  // namespace cli_test
