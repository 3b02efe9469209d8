#pragma once
// Takes away a file, or a folder that holds a file "token" (a claim, its guard), only where it is
// still the one judged: moved out of the way first, under a name of this program's own beside it
// ("<path>.taken-<random>"), which no other program makes or removes meanwhile; looked at there;
// and removed where it is still that one, else put back. A look at the name and a removal by the
// name would take away one made in between by a program that took over meanwhile (this one held
// up for longer than another took it for gone).
//
// Where the server refuses to move what someone has open (SMB, also for a folder with a file in
// it open), it is tried again for a moment; after `let_go` (this program's own handle closed), and
// its removal, for longer: what this program lets go of is its own, and only releases on their way
// (this program's, and of judges that looked at it a moment ago) hold it then, which a busy SMB
// server may take a second or more for. `let_go` is called before the removal in any case.
// Where something of another's was moved and can't be put back (one more was made in its place
// meanwhile), it guards nothing any more and is removed.
#include <qv/services/settings/exclusive_claim.h>

#include <QString>

#include <functional>
#include <optional>

namespace qv {

enum class taken_away {
    removed,   // it was the one judged, and is gone
    not_there, // nothing stood at the path
    put_back,  // it was another, and stands again (or stood nowhere it guards)
    refused,   // it could not be moved or removed (errno says why: EBUSY or EACCES where someone
               // has it open), and stands as it was
};

taken_away take_away_if(const QString& path, bool folder, const std::function<bool(const QString& moved)>& the_one_judged,
                        const std::function<void()>& let_go = {});

// The name a move of `path` out of the way takes, with a random part: also where a folder guard is
// made whole before it is renamed into place ("<path>.<what>-<16 lower-case hexadecimal digits>").
QString name_of_own(const QString& path, const char* what);
// Where `name` begins with such a name of the file named `file_name` (name_of_own of a path ending
// in it, with `what`), what follows it; none where it does not.
std::optional<QString> after_name_of_own(const QString& name, const QString& file_name, const char* what);
// A name of its own for a file in a folder of the program's own: "<what>-<16 lower-case
// hexadecimal digits>", at random; and whether `name` is such a name, whole.
QString random_name(const char* what);
bool is_random_name(const QString& name, const char* what);

// Removes the folder at `path` and the file "token" in it, as closed files (SMB refuses to remove
// what anyone has open, for a moment also after a close), tried again `looks` more times; whether
// it is gone. Where the server keeps the token because someone has it open, errno is EBUSY.
bool remove_folder_with_token(const QString& path, int looks = brief_busy_retries);

}  // namespace qv
