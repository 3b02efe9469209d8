#pragma once
// The application's compiled-in resources: the header, panel and window images under
// ":/images/", the exported viewer's built-in buttons, drag hint and default hotspot icon (also
// under ":/images/"), the small button icons under ":/icons_for_small_Buttons_23x22or27x27/"
// and the help pages ":/help/index_en.html" and ":/help/index_de.html".

// Registers the resources with Qt; idempotent. Call it before the first use of a path above
// (a static library's resources are linked only through this call).
void init_app_resources();
