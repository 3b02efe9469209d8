// Prints what the processor reports (CPUID and XGETBV) and which vector instruction sets the image
// code may use, as the probe finds by trying them.
#include <qv/image/cpu_features.h>

int main() {
    FeatureDetector::cpu_x86::print_host();
    simd_availability::instance().print();
    return 0;
}
