// The search path, path ids and the file dialogs, which have no window here:
// a setting answers them, or they are cancelled.
#include "host/src/internal.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

static_assert(HOST_PATH_CHARS >= PATH_MAX && HOST_FILENAME_CHARS >= PATH_MAX,
              "a buffer of the host holds any path the system takes");

namespace
{

struct Files
{
    std::mutex mutex;
    std::vector<std::string> folders; // path id n is folders[n - 1]
    std::vector<short> search;        // path ids searched, in order
    std::optional<std::string> open_answer;
    std::optional<std::string> save_answer;
    std::string prompt;
};

Files& files()
{
    static auto* f = new Files;
    return *f;
}

short folder_id_locked(Files& f, const std::string& folder)
{
    for (std::size_t i = 0; i < f.folders.size(); ++i)
    {
        if (f.folders[i] == folder)
        {
            return static_cast<short>(i + 1);
        }
    }
    if (f.folders.size() >= 32000)
    {
        return 0;
    }
    f.folders.push_back(folder);
    return static_cast<short>(f.folders.size());
}

// The working folder; "." where the system cannot name it.
std::string current_folder()
{
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string(".") : p.string();
}

// The default folder is the first of the search path, else the working folder.
short default_id_locked(Files& f)
{
    if (!f.search.empty())
    {
        return f.search.front();
    }
    return folder_id_locked(f, current_folder());
}

std::optional<std::string> folder_of(short path)
{
    Files& f = files();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (path == 0)
    {
        path = default_id_locked(f);
    }
    if (path < 1 || static_cast<std::size_t>(path) > f.folders.size())
    {
        return std::nullopt;
    }
    return f.folders[static_cast<std::size_t>(path) - 1];
}

std::string join(const std::string& folder, const std::string& name)
{
    if (!name.empty() && name[0] == '/')
    {
        return name;
    }
    if (folder.empty() || folder.back() == '/')
    {
        return folder + name;
    }
    return folder + "/" + name;
}

// The path the file functions open for a name in a folder: the whole path, or,
// where that is longer than the system takes, the name alone when the folder is
// the working folder (the system finds a relative name from there).
std::string openable(const std::string& folder, const std::string& name)
{
    std::string whole = join(folder, name);
    if (whole.size() < PATH_MAX || name.empty() || name[0] == '/')
    {
        return whole;
    }
    if (folder == "." || folder == current_folder())
    {
        return name;
    }
    return whole;
}

// Whether the name in the folder names something, as its path would open it.
// A path longer than the system takes is looked at from its folder; where even
// that cannot be, *too_long is set.
bool names_something(const std::string& folder, const std::string& name, bool* too_long)
{
    std::error_code ec;
    const std::string path = openable(folder, name);
    if (path.size() < PATH_MAX)
    {
        return fs::exists(path, ec);
    }
    if (folder.size() >= PATH_MAX || name.size() >= PATH_MAX)
    {
        *too_long = true;
        return false;
    }
    const int at = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
    {
        return false;
    }
    struct stat st
    {
    };
    const bool found = ::fstatat(at, name.c_str(), &st, 0) == 0;
    ::close(at);
    return found;
}

short copy_out(const std::string& text, char* out, std::size_t capacity)
{
    if (!out)
    {
        return 1;
    }
    if (text.size() >= capacity)
    {
        return HOST_PATH_TOO_LONG;
    }
    strncpy_zero(out, text.c_str(), static_cast<long>(capacity));
    return 0;
}

// The start of a text too long for a buffer, cut between two characters, then "...".
void copy_cut(const std::string& text, char* out, std::size_t capacity)
{
    if (!out || capacity < 4)
    {
        return;
    }
    std::size_t keep = std::min(text.size(), capacity - 4);
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
    {
        --keep;
    }
    strncpy_zero(out, (text.substr(0, keep) + "...").c_str(), static_cast<long>(capacity));
}

short answer(const std::optional<std::string>& chosen, char* name, short* path)
{
    if (!chosen || chosen->empty())
    {
        return 1;
    }
    const fs::path p(*chosen);
    // A folder answered (a path ending in a slash) is opened as one, and refused
    // as one by what opens it.
    const std::string file = p.filename().string();
    std::string folder = p.parent_path().string();
    if (folder.empty())
    {
        folder = current_folder();
    }
    if (openable(folder, file).size() >= PATH_MAX || file.size() >= HOST_FILENAME_CHARS)
    {
        copy_cut(*chosen, name, HOST_FILENAME_CHARS);
        return HOST_PATH_TOO_LONG;
    }
    short id = 0;
    {
        Files& f = files();
        std::lock_guard<std::mutex> lock(f.mutex);
        id = folder_id_locked(f, folder);
    }
    if (id == 0)
    {
        return 1;
    }
    if (path)
    {
        *path = id;
    }
    return copy_out(file, name, HOST_FILENAME_CHARS);
}

} // namespace

namespace host
{

void clear_search_path()
{
    std::lock_guard<std::mutex> lock(files().mutex);
    files().search.clear();
}

void add_search_folder(const std::string& folder)
{
    Files& f = files();
    std::lock_guard<std::mutex> lock(f.mutex);
    const short id = folder_id_locked(f, folder);
    if (id != 0)
    {
        f.search.push_back(id);
    }
}

void set_open_dialog_answer(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> lock(files().mutex);
    files().open_answer = std::move(path);
}

void set_save_dialog_answer(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> lock(files().mutex);
    files().save_answer = std::move(path);
}

std::string last_dialog_prompt()
{
    std::lock_guard<std::mutex> lock(files().mutex);
    return files().prompt;
}

} // namespace host

extern "C"
{

    short locatefile_extended(char* name, short* path, fourcc* type, const fourcc* /*types*/,
                              short /*ntypes*/)
    {
        if (!name || name[0] == '\0')
        {
            return 1;
        }
        std::vector<short> search;
        {
            Files& f = files();
            std::lock_guard<std::mutex> lock(f.mutex);
            search = f.search;
            if (search.empty())
            {
                search.push_back(default_id_locked(f));
            }
        }
        bool too_long = false;
        for (short id : search)
        {
            const auto folder = folder_of(id);
            if (!folder)
            {
                continue;
            }
            // Whatever a whole path would open (a FIFO, a device, a folder the
            // reader refuses saying why), not regular files only.
            if (names_something(*folder, name, &too_long))
            {
                if (path)
                {
                    *path = id;
                }
                if (type)
                {
                    *type = 0;
                }
                return 0;
            }
        }
        return too_long ? HOST_PATH_TOO_LONG : 1;
    }

    short path_topathname(short path, const char* name, char* pathname)
    {
        return path_topotentialname(path, name, pathname, 0);
    }

    short path_topotentialname(short path, const char* name, char* pathname, short check)
    {
        const auto folder = folder_of(path);
        if (!folder || !name)
        {
            return 1;
        }
        const std::string full = openable(*folder, name);
        if (full.size() >= PATH_MAX)
        {
            return HOST_PATH_TOO_LONG;
        }
        bool too_long = false;
        if (check && !names_something(*folder, name, &too_long))
        {
            return 1;
        }
        return copy_out(full, pathname, HOST_PATH_CHARS);
    }

    short path_getdefault(void)
    {
        Files& f = files();
        std::lock_guard<std::mutex> lock(f.mutex);
        return default_id_locked(f);
    }

    char path_getseparator(const char* /*pathname*/)
    {
        return '/';
    }

    void open_promptset(const char* prompt)
    {
        std::lock_guard<std::mutex> lock(files().mutex);
        files().prompt = prompt ? prompt : "";
    }

    short open_dialog(char* name, short* path, fourcc* type, const fourcc* /*types*/,
                      short /*ntypes*/)
    {
        std::optional<std::string> chosen;
        {
            std::lock_guard<std::mutex> lock(files().mutex);
            chosen = files().open_answer;
        }
        if (type)
        {
            *type = 0;
        }
        return answer(chosen, name, path);
    }

    short saveas_dialog(char* filename, short* path, short* binary)
    {
        std::optional<std::string> chosen;
        {
            std::lock_guard<std::mutex> lock(files().mutex);
            chosen = files().save_answer;
        }
        if (binary)
        {
            *binary = 0;
        }
        return answer(chosen, filename, path);
    }
}
