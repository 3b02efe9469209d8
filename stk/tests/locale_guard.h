#pragma once
// Switches the process to another locale for one test and back afterwards, the way Qt does
// when a QCoreApplication exists (LC_NUMERIC from the environment).
#include <clocale>
#include <string>

class locale_guard {
public:
    explicit locale_guard(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~locale_guard() { std::setlocale(LC_ALL, previous_.c_str()); }
    locale_guard(const locale_guard&) = delete;
    locale_guard& operator=(const locale_guard&) = delete;

    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};
