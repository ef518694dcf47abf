// What the kernel's guards on links, files and FIFOs trust in a sticky folder
// open to all, held here whatever the machine's setting.
#include "filewriter/writer_internal.h"

namespace filewriter_internal
{
// A folder anyone may add to, where only a name's owner may take it away
// (/tmp): the kernel's guards on links, files and FIFOs concern such folders.
bool open_to_all(const struct stat& folder)
{
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// The writer's, or the folder owner's: what the kernel's guards trust there.
bool trusted_in(const struct stat& folder, uid_t owner)
{
    return !open_to_all(folder) || owner == geteuid() || owner == folder.st_uid;
}
} // namespace filewriter_internal
