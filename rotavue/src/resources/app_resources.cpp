#include "resources/app_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function at its point of use, so it must stand
// outside any namespace.
static void register_app_resources() { Q_INIT_RESOURCE(rotavue_app); }

void init_app_resources() {
    static const bool registered = (register_app_resources(), true);
    (void)registered;
}
