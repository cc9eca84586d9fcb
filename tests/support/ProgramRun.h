#pragma once
// Runs a built program of the product as a user would from a shell, and
// keeps what it printed and its exit status.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The program `name` in the folder named by ZV_BIN_DIR (set by the build
// for every test), or in the current folder.
std::filesystem::path BuiltProgram(const std::string& name);

struct ProgramRun {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    // The current folder of the program; the test's own when empty.
    std::filesystem::path folder;
    // Added to (or replacing in) the test's environment. LC_ALL is "C"
    // unless set here, so that the texts do not depend on the machine.
    std::map<std::string, std::string> environment;
    // The largest file the program may write, in bytes; a write beyond it
    // fails (the signal that would end the program is ignored).
    std::optional<uint64_t> fileSizeLimit;
    // Where standard output goes instead of being kept (a pipe the test
    // holds, say); the test keeps its own copy of the descriptor.
    std::optional<int> outputDescriptor;
};

struct RunOutcome {
    // The exit status (127 when the program could not be started, as a
    // shell reports it), or -1 when a signal ended it.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program to its end, standard input from /dev/null (no terminal
// anywhere).
RunOutcome RunProgram(const ProgramRun& run);

// The same program started in the background, for tests that act on it
// while it runs. It starts with the default handling of every signal.
class StartedProgram {
public:
    explicit StartedProgram(const ProgramRun& run);
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    // A program still running is killed.
    ~StartedProgram();

    int Pid() const { return m_pid; }
    void Signal(int signal) const;
    // True once the program has ended (then Wait returns at once).
    bool HasEnded();
    RunOutcome Wait();

private:
    struct Outputs;
    std::unique_ptr<Outputs> m_pOutputs;
    int m_pid = -1;
    std::optional<int> m_status; // as waitpid gave it
};

} // namespace testsupport
