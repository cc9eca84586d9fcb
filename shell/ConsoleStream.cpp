#include "shell/ConsoleStream.h"

#include "platform/Console.h"

namespace {

using platform::StandardStream;

class CStandardConsoleOut final : public CConsoleOut {
public:
    // `tied` is flushed before anything is written here, so that text on
    // two streams that share a terminal keeps its order.
    CStandardConsoleOut(StandardStream stream, bool buffered, CConsoleOut* tied = nullptr)
        : m_stream(stream), m_bBuffered(buffered), m_pTied(tied) {}
    CStandardConsoleOut(const CStandardConsoleOut&) = delete;
    CStandardConsoleOut& operator=(const CStandardConsoleOut&) = delete;
    // What a program left unflushed still reaches its reader when it ends.
    ~CStandardConsoleOut() override { flush(); }

    void flush() override {
        // A reader that went away is no reason to stop: the text is dropped.
        platform::WriteStandard(m_stream, m_strPending);
        m_strPending.clear();
    }

private:
    // Enough to keep a long listing from costing a system call per line.
    static constexpr size_t kBufferLimit = 64 * 1024;

    void Write(std::string_view text) override {
        if (m_pTied)
            m_pTied->flush();
        m_strPending += text;
        if (!m_bBuffered || m_strPending.size() >= kBufferLimit)
            flush();
    }

    StandardStream m_stream;
    bool m_bBuffered;
    CConsoleOut* m_pTied;
    std::string m_strPending;
};

class CStandardConsoleIn final : public CConsoleIn {
public:
    bool ReadLine(std::string& line) override { return platform::ReadStandardLine(line); }
};

} // namespace

CConsoleOut& EndLine(CConsoleOut& out) {
    out << '\n';
    out.flush();
    return out;
}

CConsoleOut& Flush(CConsoleOut& out) {
    out.flush();
    return out;
}

CConsoleOut& StandardOutput() {
    static CStandardConsoleOut output(StandardStream::output, true);
    return output;
}

CConsoleOut& StandardError() {
    static CStandardConsoleOut error(StandardStream::error, false, &StandardOutput());
    return error;
}

CConsoleIn& StandardInput() {
    static CStandardConsoleIn input;
    return input;
}

bool CStringConsoleIn::ReadLine(std::string& line) {
    if (m_nNext >= m_strText.size())
        return false;
    const size_t end = m_strText.find('\n', m_nNext);
    if (end == std::string::npos) {
        line = m_strText.substr(m_nNext);
        m_nNext = m_strText.size();
    } else {
        line = m_strText.substr(m_nNext, end - m_nNext);
        m_nNext = end + 1;
    }
    return true;
}
