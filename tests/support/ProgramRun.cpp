/*
 * Starts a program with fork and execve, sends its output to unnamed temporary files and reads
 * them back after it has ended. The StartedProgram constructor builds the strings and pointer
 * arrays before the fork, so that the child has only to set up its descriptors, signals, folder
 * and limit before execve. HasEnded and Wait both collect the child with waitpid and share
 * m_status, which keeps the result because a child can be collected only once. RunProgram does
 * both steps in one call.
 */
#include "tests/support/ProgramRun.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// An anonymous file that takes one output stream of the child.
class Capture {
public:
    Capture() : m_file(std::tmpfile(), &std::fclose) {
        if (!m_file)
            throw std::runtime_error("cannot create a file for the program's output");
        // The program must not inherit the file under this number; the copies that dup2 puts at 1
        // and 2 do not carry the flag and stay open across execve.
        fcntl(Fd(), F_SETFD, FD_CLOEXEC);
    }
    int Fd() const { return fileno(m_file.get()); }
    std::string Content() const {
        std::string text;
        char buffer[4096];
        // The child wrote through the same open file, so the shared position stands behind its
        // output and reading must go back to the start.
        std::rewind(m_file.get());
        while (const size_t got = std::fread(buffer, 1, sizeof buffer, m_file.get()))
            text.append(buffer, got);
        return text;
    }

private:
    std::unique_ptr<FILE, int (*)(FILE*)> m_file;
};

// The test's environment with the run's settings on top, as "NAME=value".
std::vector<std::string> EnvironmentOf(const ProgramRun& run) {
    std::map<std::string, std::string> settings = {{"LC_ALL", "C"}};
    for (const auto& [name, value] : run.environment)
        settings[name] = value;
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // An inherited entry gives way to a setting of the same name: LC_ALL=ru_RU.UTF-8 from
        // outside is dropped and only LC_ALL=C goes in.
        if (!settings.contains(text.substr(0, text.find('='))))
            entries.push_back(text);
    }
    for (const auto& [name, value] : settings)
        entries.push_back(name + "=" + value);
    return entries;
}

// The pointers lead into `texts`, which must outlive them unchanged; the null at the end tells
// execve where the array stops.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void StartChild(const ProgramRun& run, const char* folder, char* const* argv,
                             char* const* envp, int out, int err) {
    // Ignored signals and the mask of blocked ones both survive execve, so both are reset here.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int input = open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(127);
    if (folder[0] != '\0' && chdir(folder) != 0)
        _exit(127);
    if (run.fileSizeLimit) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*run.fileSizeLimit, *run.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(127);
    }
    // Returns only on failure. _exit then ends the child without running the exit handlers it
    // shares with the test.
    execve(argv[0], argv, envp);
    _exit(127);
}

} // namespace

std::filesystem::path BuiltProgram(const std::string& name) {
    const char* folder = std::getenv("ZV_BIN_DIR");
    return std::filesystem::path(folder != nullptr ? folder : ".") / name;
}

struct StartedProgram::Outputs {
    Capture out, err;
};

StartedProgram::StartedProgram(const ProgramRun& run) : m_pOutputs(std::make_unique<Outputs>()) {
    std::vector<std::string> arguments = {run.program.string()};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> environment = EnvironmentOf(run);
    const std::vector<char*> argv = Pointers(arguments), envp = Pointers(environment);
    const std::string folder = run.folder.string();
    // With a descriptor of the test's own, the capture file stays empty and so does
    // RunOutcome::out.
    const int out = run.outputDescriptor.value_or(m_pOutputs->out.Fd());
    std::fflush(nullptr);
    m_pid = fork();
    if (m_pid == 0)
        StartChild(run, folder.c_str(), argv.data(), envp.data(), out, m_pOutputs->err.Fd());
    if (m_pid < 0)
        throw std::runtime_error("cannot start " + arguments[0]);
}

StartedProgram::~StartedProgram() {
    // Once collected, the process number may belong to another process, so kill is reached only
    // while no status is known. Wait then collects the killed child, leaving no zombie.
    if (!HasEnded()) {
        kill(m_pid, SIGKILL);
        Wait();
    }
}

void StartedProgram::Signal(int signal) const {
    kill(m_pid, signal);
}

bool StartedProgram::HasEnded() {
    if (m_status)
        return true;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_status = status;
    return m_status.has_value();
}

RunOutcome StartedProgram::Wait() {
    while (!m_status) {
        int status = 0;
        if (waitpid(m_pid, &status, 0) == m_pid)
            m_status = status;
        else if (errno != EINTR)
            throw std::runtime_error("lost a started program");
    }
    RunOutcome outcome;
    outcome.status = WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : -1;
    outcome.out = m_pOutputs->out.Content();
    outcome.err = m_pOutputs->err.Content();
    return outcome;
}

RunOutcome RunProgram(const ProgramRun& run) {
    return StartedProgram(run).Wait();
}

} // namespace testsupport
