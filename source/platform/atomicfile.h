#pragma once

#include <string>

// Replaces a file as a whole: the new content goes to a private temporary file in the
// same folder, is flushed to the disk and is then renamed over the old file, so that a
// crash at any point leaves either the old or the new content.
class CAtomicFile
{
public:
    explicit CAtomicFile(const std::string& path);
    // Removes a temporary file that was not committed.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Writes the whole content to a new temporary file (private unless another mode is
    // given) and syncs it.
    bool Write(const std::string& data, unsigned mode = 0600);
    // Renames the temporary file over the target and syncs the folder.
    bool Commit();

    const std::string& GetError() const { return m_error; }
    const std::string& GetTempPath() const { return m_temp; }

    // Write and Commit; the error text is stored in *error when given.
    static bool Replace(const std::string& path, const std::string& data, std::string* error = nullptr,
                        unsigned mode = 0600);

private:
    bool Fail(const std::string& what, int err);

    std::string m_path;
    std::string m_temp;
    std::string m_error;
};

// Creates a folder and its missing parents with the given mode; true when it exists.
bool MakeFolders(const std::string& path, unsigned mode);
// The folder part of a path ("." when there is none).
std::string FolderOf(const std::string& path);
