#pragma once
// The collator of the natural, number-aware order ("img2" before "img10") of file names and paths.
#include <QCollator>

// The system locale's collator in numeric mode with the given case rule. Qt's C locale collates
// by code points and has no numeric mode, so a system without a locale (LANG unset, "C" or
// "POSIX") collates as English does.
QCollator natural_collator(Qt::CaseSensitivity case_sensitivity);
