#pragma once
// The clean-up of what whole-file writers that have ended left in a folder.
#include <string>

namespace stk {

// Removes from `folder` the files of whole-file writers that have ended: only names of exactly
// the writer's own form (whole_file_names.h), and never a live writer's, whichever process,
// process-id namespace or host it runs in.
void remove_whole_file_leftovers(const std::string& folder);

}  // namespace stk
