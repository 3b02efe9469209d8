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

}  // namespace spin_export
