// The configuration number of one build variant: compiled once per variant with
// ROTAVUE_APP_CONFIG_NUMBER set (rotavue/app.cmake), so tests link the same application
// library with each configuration.
#include <app/application_config.h>

#ifndef ROTAVUE_APP_CONFIG_NUMBER
#error "ROTAVUE_APP_CONFIG_NUMBER names the configuration resource this variant loads"
#endif

int application_config_number() {
    return ROTAVUE_APP_CONFIG_NUMBER;
}
