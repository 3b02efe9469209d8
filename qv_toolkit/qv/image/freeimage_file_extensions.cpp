/*
 * Supplies a fixed list of lower-case file-name glob patterns, built once and shared by every
 * caller.
 */
#include <qv/image/freeimage_file_extensions.h>

namespace qv {

const QStringList& freeimage_file_extensions::filter_raw() {
    static const QStringList patterns = {
        "*.3fr", "*.arw", "*.bay", "*.bmq", "*.cap", "*.cine", "*.cr2", "*.crw", "*.cs1", "*.dc2", "*.dcr",
        "*.dng", "*.drf", "*.dsc", "*.erf", "*.fff", "*.hdr", "*.ia",  "*.iiq", "*.k25", "*.kc2", "*.kdc",
        "*.mdc", "*.mef", "*.mos", "*.mrw", "*.nef", "*.nrw", "*.orf", "*.pef", "*.ptx", "*.pxn", "*.qtk",
        "*.raf", "*.raw", "*.rdc", "*.rw2", "*.rwz", "*.sr2", "*.srf", "*.sti", "*.x3f",
    };
    // The reference stays valid for the whole run, since the list is a function-local static built
    // on the first call.
    return patterns;
}

}  // namespace qv
