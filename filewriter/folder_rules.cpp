// What the kernel's guards on links, files and FIFOs trust in a sticky folder
// others may add to (open to all, as /tmp, or to its group), held here
// whatever the machine's setting.
#include "filewriter/writer_internal.h"

namespace filewriter_internal
{
namespace
{
// Sticky, and writable by all or by its group: anyone (of the group) may add
// a name there, and only a name's owner may take it away.
bool shared_sticky(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

std::string folder_words(const struct stat& folder)
{
    return (folder.st_mode & S_IWOTH) != 0 ? "a folder open to all" : "a folder open to its group";
}

// The writer's, or the folder owner's: what the kernel's guards trust there.
bool trusted_in(const struct stat& folder, uid_t owner)
{
    return !shared_sticky(folder) || owner == geteuid() || owner == folder.st_uid;
}
} // namespace

// A link at a part of the path (`shown`) not to be followed: another user's,
// or one with a second name (a user may link anyone's link there), in a
// sticky folder others may add to. Empty where it may be followed.
std::string refused_link(const struct stat& folder, const std::string& shown, const struct stat& link)
{
    if (!shared_sticky(folder))
        return "";
    if (!trusted_in(folder, link.st_uid))
        return "it goes through " + shown + ", another user's link in " + folder_words(folder);
    if (link.st_nlink > 1)
        return "it goes through " + shown + ", a link with a second name in " + folder_words(folder);
    return "";
}

// A file or FIFO at the target's name not to be written: another user's (a
// trap set for the writer), or one with a second name, in a sticky folder
// others may add to. Anyone may give there a second name to a file they may
// not read (the kernel's guard on hard links set to 0) or may read and write
// (set to 1): a replacement would take that file's permissions, group and ACL
// to the new text, and a write where it stands would change it. Empty where
// it may be written.
std::string refused_node(const struct stat& folder, const struct stat& node)
{
    const bool fifo = S_ISFIFO(node.st_mode);
    if (!shared_sticky(folder) || (!S_ISREG(node.st_mode) && !fifo))
        return "";
    const std::string kind = fifo ? "FIFO" : "file";
    if (!trusted_in(folder, node.st_uid))
        return "it is another user's " + kind + " in " + folder_words(folder);
    if (node.st_nlink > 1)
        return "it is a " + kind + " with a second name in " + folder_words(folder);
    return "";
}
} // namespace filewriter_internal
