#pragma once
// The programs' own exception: one message text, ready to show the user.

#include <exception>
#include <string>
#include <utility>

class CZVException : public std::exception {
public:
    explicit CZVException(std::string message) : m_strMessage(std::move(message)) {}

    const std::string& Message() const noexcept { return m_strMessage; }
    const char* what() const noexcept override { return m_strMessage.c_str(); }

private:
    std::string m_strMessage;
};
