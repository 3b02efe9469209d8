#pragma once
// File-name patterns of the image kinds the library handles apart.
#include <QStringList>

namespace qv {

struct freeimage_file_extensions {
    // The 42 camera RAW patterns ("*.3fr" ... "*.x3f"), lower case; built once, kept until exit.
    static const QStringList& filter_raw();
};

}  // namespace qv
