/*
 * Appends the newline first, so each line goes out in a single fwrite, and then flushes.
 */
#include <qv/image/log_line.h>

namespace qv {

void log_line(std::FILE* stream, const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

}  // namespace qv
