#pragma once
// The text streams of the console programs: the standard ones, and strings
// for tests. Not the C++ standard streams: their locale machinery alone is
// larger than the whole self-extracting module may be, and the programs
// print nothing but text and whole numbers.

#include <concepts>
#include <string>
#include <string_view>

class CConsoleOut {
public:
    virtual ~CConsoleOut() = default;

    CConsoleOut& operator<<(std::string_view text) {
        Write(text);
        return *this;
    }
    CConsoleOut& operator<<(char c) { return *this << std::string_view(&c, 1); }
    template <std::integral Number>
    requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) CConsoleOut&
    operator<<(Number number) {
        return *this << std::string_view(std::to_string(number));
    }
    CConsoleOut& operator<<(CConsoleOut& (*manipulator)(CConsoleOut&)) {
        return manipulator(*this);
    }

    // Hands on what was written so far.
    virtual void flush() {}

protected:
    virtual void Write(std::string_view text) = 0;
};

// Ends the line and hands it on at once.
CConsoleOut& EndLine(CConsoleOut& out);
// Hands on what was written so far.
CConsoleOut& Flush(CConsoleOut& out);

class CConsoleIn {
public:
    virtual ~CConsoleIn() = default;
    // The next line without its line end; false at the end of the input when
    // nothing was left to read.
    virtual bool ReadLine(std::string& line) = 0;
};

// The process's standard output or error. The output gathers what is written
// until it is flushed (a line end by EndLine, Flush, a question); the error
// stream writes at once.
CConsoleOut& StandardOutput();
CConsoleOut& StandardError();
CConsoleIn& StandardInput();

// Text gathered in a string.
class CStringConsoleOut final : public CConsoleOut {
public:
    const std::string& str() const { return m_strText; }

private:
    void Write(std::string_view text) override { m_strText += text; }

    std::string m_strText;
};

// Lines read from a given text.
class CStringConsoleIn final : public CConsoleIn {
public:
    explicit CStringConsoleIn(std::string text = {}) : m_strText(std::move(text)) {}
    bool ReadLine(std::string& line) override;

private:
    std::string m_strText;
    size_t m_nNext = 0;
};
