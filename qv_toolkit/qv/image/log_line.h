#pragma once
// Diagnostics of the image library: whole lines on standard output or standard error, flushed
// at once so that lines of loads on several threads do not mix.
#include <cstdio>
#include <string>

namespace qv {

void log_line(std::FILE* stream, const std::string& text);

}  // namespace qv
