#include <qv/services/services_resources.h>

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function where it is used: outside any namespace.
static void register_services_resources() { Q_INIT_RESOURCE(qv_services); }

namespace qv {

void init_services_resources() {
    static const bool registered = (register_services_resources(), true);
    (void)registered;
}

}  // namespace qv
