#pragma once
// Turns the user's interrupt (Ctrl+C), a request to terminate and a lost
// terminal into a flag that a long run reads, so that the run stops at its
// next safe point and undoes its work instead of dying half-way through a
// transaction.

#include <atomic>
#include <list>
#include <memory>
#include <string>

namespace platform {

// From now on a write to a pipe or socket whose reader has gone fails with
// an error instead of ending the program (`program | head -1`). For the
// whole process.
void IgnoreBrokenPipe();

class InterruptFlag {
public:
    // While the object lives, an interrupt, termination or hang-up signal
    // sets `flag`. What a further one does depends on `notice`: with a text,
    // the text is written to the error stream and the signal is otherwise
    // held, because the run is already on its way out; without one a further
    // interrupt or termination gets the system's default handling (it ends
    // the program), so a run that does not stop can still be ended, while a
    // further hang-up is only the same lost terminal again. Requests within
    // a quarter of a second of the first are one burst, not a repeat. Only
    // one object may live at a time.
    explicit InterruptFlag(std::atomic<bool>& flag, std::string notice = {});
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;
    // Puts the previous handling back.
    ~InterruptFlag();

    // The run has reached work that must not be broken off (committing or
    // undoing): from now on every signal, the first included, only writes
    // `notice` (a whole line) to the error stream.
    void Hold(std::string notice);

private:
    struct Saved;
    std::unique_ptr<Saved> m_pSaved;
    // Every notice ever published, so that a handler still writing an older
    // one never reads freed memory.
    std::list<std::string> m_notices;
};

} // namespace platform
