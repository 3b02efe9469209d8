/*
 * Turns the reason a file went unread into a translated sentence and a piece of advice;
 * kept_changing and none share the fallback text after each switch.
 */
#include "export/unsettled_files.h"

#include "export/translation.h"

namespace spin_export {

QString not_read_because(const QString& subject, qv::unsettled why, const QString& outcome) {
    switch (why) {
    case qv::unsettled::held_for_writing:
        // The two-argument arg fills %1 and %2 in one pass, so a path holding "%2" is not
        // substituted again.
        return translated("%1 was held open for writing by another program; %2.").arg(subject, outcome);
    case qv::unsettled::just_written:
        return translated("%1 was written a moment before and had not stood unchanged long enough when the export "
                          "could wait no longer; %2.")
            .arg(subject, outcome);
    case qv::unsettled::kept_changing:
    // none falls through to the kept_changing wording rather than returning an empty string.
    case qv::unsettled::none: break;
    }
    return translated("%1 kept changing while it was read; %2.").arg(subject, outcome);
}

QString what_to_do_about(qv::unsettled why) {
    switch (why) {
    case qv::unsettled::held_for_writing:
        return translated("Close the program that has it open, or wait until it is done, then export again.");
    case qv::unsettled::just_written:
        return translated("Export again in a moment.");
    case qv::unsettled::kept_changing:
    case qv::unsettled::none: break;
    }
    return translated("Wait until the program that writes it is done, then export again.");
}

}  // namespace spin_export
