#pragma once
// Turns the user's interrupt (Ctrl+C) and a request to terminate into a flag
// that a long run reads, so that the run stops at its next safe point and
// undoes its work instead of dying half-way through a transaction.

#include <atomic>
#include <memory>

namespace platform {

class InterruptFlag {
public:
    // While the object lives, an interrupt or termination signal sets `flag`;
    // a second one of the same kind gets the system's default handling (it
    // ends the program), so a run that does not stop can still be ended.
    // Only one object may live at a time.
    explicit InterruptFlag(std::atomic<bool>& flag);
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;
    // Puts the previous handling back.
    ~InterruptFlag();

private:
    struct Saved;
    std::unique_ptr<Saved> m_pSaved;
};

} // namespace platform
