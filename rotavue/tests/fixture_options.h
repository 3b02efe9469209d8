#pragma once
// The "key=value" arguments of the fixture programs that write spins for the browser tests.
#include <QSize>

#include <map>
#include <stdexcept>
#include <string>

namespace fixture_options {

using options = std::map<std::string, std::string>;

// The arguments from `first` on; throws std::invalid_argument for one without "=".
inline options parse(int argc, char** argv, int first) {
    options given;
    for (int i = first; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        if (equals == std::string::npos)
            throw std::invalid_argument("not key=value: " + argument);
        given[argument.substr(0, equals)] = argument.substr(equals + 1);
    }
    return given;
}

inline std::string option(const options& given, const std::string& key, const std::string& fallback) {
    const auto found = given.find(key);
    return found == given.end() ? fallback : found->second;
}

inline int number(const options& given, const std::string& key, int fallback) {
    return std::stoi(option(given, key, std::to_string(fallback)));
}

// "640x480".
inline QSize size_option(const options& given, const std::string& key, const char* fallback) {
    const std::string text = option(given, key, fallback);
    const auto x = text.find('x');
    return {std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1))};
}

}  // namespace fixture_options
