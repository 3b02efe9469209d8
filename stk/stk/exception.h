#pragma once
// An error that cannot be handled: constructing one reports the message with the stack trace
// (twice, on standard error) and ends the process with status 255, so it never propagates.
#include <exception>
#include <string>

namespace stk {

class exception : public std::exception {
public:
    explicit exception(std::string message);
    ~exception() override = default;

    // The message alone, without the trace.
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

}  // namespace stk
