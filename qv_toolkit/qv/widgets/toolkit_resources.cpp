#include <qv/widgets/toolkit_resources.h>

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function at its point of use, so it must stand
// outside any namespace. A static library's resources are linked only through such a call.
static void register_toolkit_resources() { Q_INIT_RESOURCE(qv_toolkit); }

namespace qv {

void init_toolkit_resources() {
    static const bool registered = (register_toolkit_resources(), true);
    (void)registered;
}

}  // namespace qv
