#pragma once
// What the export says of a file it did not read because another program was writing it: by what
// was seen of it, and what the user can do about it.
#include <qv/image/whole_version.h>

#include <QString>

namespace spin_export {

// "`subject` was held open for writing by another program; `outcome`." and the like, by `why`
// (not none): `subject` names the file ("The photograph /a/01.jpg"), `outcome` says what the
// export did instead ("it was left out").
QString not_read_because(const QString& subject, qv::unsettled why, const QString& outcome);

// What the user can do about a file not read for `why` (not none): close the program that holds
// it, or wait for it, then export again.
QString what_to_do_about(qv::unsettled why);

}  // namespace spin_export
