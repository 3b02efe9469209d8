#pragma once
// The toolkit's compiled-in resources: the skin images under ":/gui/" (check box, radio, combo
// arrow, button nine-patches, fader sprites, fold arrows, row arrows) and the fonts
// ":/images/FreeSans.ttf" and ":/images/FreeSansBold.ttf".

namespace qv {

// Registers the resources with Qt; idempotent. Every toolkit widget that shows a skin image
// calls it, so only code that reads the resources directly (the fonts) must call it first.
void init_toolkit_resources();

}  // namespace qv
