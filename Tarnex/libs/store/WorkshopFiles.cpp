// Copying workshop item trees.
#include "Tarnex/libs/store/WorkshopFiles.h"

#include <system_error>

namespace Store
{
namespace fs = std::filesystem;

namespace
{
// Copies a folder tree so that the destination changes over by renames, and sums file sizes.
// CopyTreeReplacing has the recursive CopyInto fill a ".copying" sibling, moves the present tree
// aside to ".old", renames the copy into place and then deletes the old tree. File system failures
// arrive as error codes, which become false and a reason.
bool CopyInto(const fs::path& from, const fs::path& to, std::string& error, uint64_t& bytes)
{
    std::error_code code;
    // A folder that already exists makes create_directory return false without a code, so only a
    // set code is a failure.
    if (!fs::create_directory(to, code) && code)
    {
        error = "cannot create '" + to.string() + "': " + code.message();
        return false;
    }
    for (fs::directory_iterator it(from, code), end; !code && it != end; it.increment(code))
    {
        // The status is that of the entry itself, so a link matches neither branch below and is
        // passed over.
        const fs::file_status status = it->symlink_status(code);
        if (code)
            break;
        const fs::path target = to / it->path().filename();
        if (fs::is_directory(status))
        {
            if (!CopyInto(it->path(), target, error, bytes))
                return false;
        }
        else if (fs::is_regular_file(status))
        {
            if (!fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, code))
                break;
            bytes += fs::file_size(target, code);
            if (code)
                break;
        }
    }
    // A failed directory step and each break above end here with code set.
    if (code)
    {
        error = "cannot copy '" + from.string() + "': " + code.message();
        return false;
    }
    return true;
}
} // namespace

bool CopyTreeReplacing(const fs::path& from, const fs::path& to, std::string& error, uint64_t* bytes)
{
    std::error_code code;
    if (!fs::is_directory(fs::symlink_status(from, code)))
    {
        error = "'" + from.string() + "' is not a folder";
        return false;
    }
    fs::path temp = to;
    temp += ".copying";
    // Leftovers of an interrupted copy would otherwise end up mixed into the new tree.
    fs::remove_all(temp, code);
    uint64_t copied = 0;
    if (!CopyInto(from, temp, error, copied))
    {
        fs::remove_all(temp, code);
        return false;
    }
    // The old tree goes aside first, so that a failed rename can put it back.
    fs::path old = to;
    old += ".old";
    fs::remove_all(old, code);
    const bool hadOld = fs::exists(fs::symlink_status(to, code));
    if (hadOld)
    {
        fs::rename(to, old, code);
        if (code)
        {
            error = "cannot replace '" + to.string() + "': " + code.message();
            fs::remove_all(temp, code);
            return false;
        }
    }
    fs::rename(temp, to, code);
    if (code)
    {
        error = "cannot replace '" + to.string() + "': " + code.message();
        std::error_code ignored;
        fs::remove_all(temp, ignored);
        if (hadOld)
            fs::rename(old, to, ignored);
        return false;
    }
    // The new tree is in place by now, so a failed cleanup does not change the result.
    fs::remove_all(old, code);
    if (bytes)
        *bytes = copied;
    return true;
}

uint64_t TreeSize(const fs::path& folder)
{
    // A folder that cannot be opened gives an end iterator and so the size 0.
    uint64_t total = 0;
    std::error_code code;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, code), end; !code && it != end;
         it.increment(code))
    {
        const fs::file_status status = it->symlink_status(code);
        if (!code && fs::is_regular_file(status))
            total += it->file_size(code);
    }
    return total;
}
} // namespace Store
