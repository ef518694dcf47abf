// Writing where the target stands: a FIFO with a reader, a device, or a
// regular file in a folder that takes no new name (never through a second
// link). The text is made whole first in a scratch file.
#include "filewriter/writer_internal.h"

#include <cerrno>

#include <fcntl.h>

using namespace filewriter_internal;

// Opens what the walk found where it stands (`found`), refusing what is not
// to be written so, and makes the scratch file.
bool FileWriter::openInPlace(bool procLink, const struct stat& found)
{
    const Target& t = target_;
    if (t.exists && feeds_input(found))
    {
        why_ = descriptor_text({Own::Input, 0}, false);
        return false;
    }
    if (S_ISSOCK(found.st_mode))
    {
        why_ = "it is a socket";
        return false;
    }
    if (fileWriter_seams.meanwhile != nullptr)
        fileWriter_seams.meanwhile("open in place");
    // Where it stands: a FIFO without a reader is refused rather than waited
    // for, and a name found to be no link is never opened through a link put
    // there since.
    const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (procLink ? 0 : O_NOFOLLOW);
    way_.place = ::openat(t.folder, t.name.c_str(), flags);
    if (way_.place < 0)
    {
        const int error = errno;
        why_ = error != ENXIO            ? words_for(error)
               : S_ISFIFO(found.st_mode) ? "no one reads it"
                                         : no_device(found);
        return false;
    }
    struct stat opened = {};
    if (fstat(way_.place, &opened) != 0 || !same_file(opened, found))
    {
        why_ = PutMeanwhile;
        return false;
    }
    if (S_ISREG(opened.st_mode) && opened.st_nlink > 1)
    {
        why_ = SecondLink;
        return false;
    }
    // A second name made for it since it was looked at.
    why_ = procLink ? "" : refused_node(t.folderStat, opened);
    if (!why_.empty())
        return false;
    target_.known = opened;
    way_.kind = Way::InPlace;
    text_.fd = make_scratch();
    if (text_.fd < 0)
        why_ = "the temporary folder: " + words_for(errno);
    return text_.fd >= 0;
}

bool FileWriter::writeInPlace(int place, const struct stat& target)
{
    const bool regular = S_ISREG(target.st_mode);
    const Peer peer = regular ? Peer::File : S_ISSOCK(target.st_mode) ? Peer::Socket : Peer::Waiting;
    struct stat text = {};
    Flow flow;
    int error = 0;
    bool done = place >= 0 && fstat(text_.fd, &text) == 0;
    if (done && regular)
    {
        error = reserve_room(place, text.st_size);
        done = error == 0;
    }
    done = done && copy_text(text_.fd, place, peer, S_ISFIFO(target.st_mode), &flow, &error);
    if (done && regular && ftruncate(place, text.st_size) != 0)
    {
        error = errno;
        done = false;
    }
    if (flow.stalled)
        why_ = stall_text(flow);
    else if (!done && why_.empty())
        why_ = words_for(error != 0 ? error : errno);
    if (place >= 0)
        done = close(place) == 0 && done;
    if (way_.kind == Way::InPlace && place == way_.place)
        way_.place = -1;
    return done;
}
