#pragma once
// The services' compiled-in resources: the about box's images ":/images/Head.png" and
// ":/images/logo.png", and the toolkit's German catalogue ":/translations/toolkit_de.qm".

namespace qv {

// Registers the resources with Qt; idempotent. The about box and qv::get_language_suffix call
// it; code that loads the catalogue without asking for the language first must call it.
void init_services_resources();

}  // namespace qv
