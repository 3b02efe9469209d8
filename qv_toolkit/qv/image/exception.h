#pragma once
// The image library's fatal error: it reports the message with the stack trace and ends the
// process, exactly as stk::exception does.
#include <stk/exception.h>

#include <string>
#include <utility>

namespace qv {

class exception : public stk::exception {
public:
    explicit exception(std::string message) : stk::exception(std::move(message)) {}
};

}  // namespace qv
