#pragma once
// One export from start to end, without a window: the checks, the name, the sizes, the folder,
// the photographs, the control icons, in central mode the description, and the viewer file. The
// window reads its panel and settings into the request, sorts its image list first, and shows
// what the outcome says.
#include "export/export_host.h"
#include "export/export_outcome.h"
#include "export/export_request.h"

namespace spin_export {

export_outcome run_export(export_request request, export_host& host);

// The file an export of this request writes into `folder` (ends with "/") for the user to open:
// the viewer file, or in library mode the example page when one is made. Empty when the request
// writes no viewer file (images only) or its name can't be an export name.
QString output_file_to_open(const export_request& request, const QString& folder);

}  // namespace spin_export
