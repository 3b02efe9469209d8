#pragma once
// An export never writes over one of the photographs it exports: a series loaded from an earlier
// export's folder (its "full_" pictures, say) and exported into that same folder again would
// otherwise be removed before it is read.
#include <QString>
#include <QStringList>

#include <vector>

namespace spin_export {

// The first of `targets` that is one of `photos` (the same file once links are resolved); empty
// when none is. A target that does not exist yet is no photograph.
QString photograph_among_targets(const std::vector<QString>& photos, const QStringList& targets);

}  // namespace spin_export
