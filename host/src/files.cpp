// The search path, path ids and the file dialogs, which have no window here:
// a setting answers them, or they are cancelled.
#include "host/src/internal.h"

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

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

std::string current_folder()
{
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string("/") : p.string();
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

short copy_out(const std::string& text, char* out, std::size_t capacity)
{
    if (!out || text.size() >= capacity)
    {
        return 1;
    }
    strncpy_zero(out, text.c_str(), static_cast<long>(capacity));
    return 0;
}

short answer(const std::optional<std::string>& chosen, char* name, short* path)
{
    if (!chosen || chosen->empty())
    {
        return 1;
    }
    const fs::path p(*chosen);
    const std::string file = p.filename().string();
    std::string folder = p.parent_path().string();
    if (folder.empty())
    {
        folder = current_folder();
    }
    if (file.empty() || file.size() >= HOST_FILENAME_CHARS)
    {
        return 1;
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
        for (short id : search)
        {
            const auto folder = folder_of(id);
            if (!folder)
            {
                continue;
            }
            std::error_code ec;
            // Whatever a whole path would open (a FIFO, a device, a folder the
            // reader refuses saying why), not regular files only.
            if (fs::exists(join(*folder, name), ec))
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
        return 1;
    }

    short path_topathname(short path, const char* name, char* pathname)
    {
        const auto folder = folder_of(path);
        if (!folder || !name)
        {
            return 1;
        }
        return copy_out(join(*folder, name), pathname, HOST_PATH_CHARS);
    }

    short path_topotentialname(short path, const char* name, char* pathname, short check)
    {
        const auto folder = folder_of(path);
        if (!folder || !name)
        {
            return 1;
        }
        const std::string full = join(*folder, name);
        std::error_code ec;
        if (check && !fs::exists(full, ec))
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
