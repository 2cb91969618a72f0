#pragma once

#include <exception>
#include <string>

namespace zelko {

// A programming error (a parameter a command definition does not know, a
// definition that does not match its reply), thrown with the function name
// and source line that found it.
class implementation_error : public std::exception {
public:
    implementation_error(const std::string& message, const char* function, int line)
        : message_(message), function_(function), line_(line) {}
    explicit implementation_error(const std::string& message) : message_(message) {}
    ~implementation_error() override = default;

    const char* what() const noexcept override { return message_.c_str(); }
    const char* GetFunction() const { return function_; }
    int GetLine() const { return line_; }

private:
    std::string message_;
    const char* function_ = nullptr;
    int line_ = 0;
};

}  // namespace zelko
