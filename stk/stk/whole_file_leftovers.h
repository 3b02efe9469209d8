#pragma once
// The clean-up of what whole-file writers that have ended left in a folder.
#include <functional>
#include <string>

#include <time.h>

namespace stk {

// Removes the file `name` (in `folder`, a descriptor or AT_FDCWD), which this process does not
// have open: where the server refuses because someone has it open (SMB's EBUSY, also for a moment
// after this process's close, while its release is on its way), tried again for a moment. Whether
// it is gone.
bool unlink_closed_file(int folder, const char* name);

// Removes from `folder` the files of whole-file writers that have ended: only names of exactly
// the writer's own form (whole_file_names.h), and never a live writer's, whichever process,
// process-id namespace or host it runs in.
void remove_whole_file_leftovers(const std::string& folder);

// Removes beside `target` the files of whole-file writers of `target` itself that have ended: a
// writer's new file of `target`'s form and its lock file, or a lock file alone (a writer with any
// other file is left alone), once `old` finds the latest time of them all old, and never while
// the writer holds its lock. For a judge of age other than this machine's clock (a share server's).
void remove_whole_file_leftovers_of(const std::string& target, const std::function<bool(const timespec& modified)>& old);

}  // namespace stk
