// Private temporary folders that go away with their content.
#pragma once

#include <string>

namespace tessaro_cli {

// Removes path and everything under it, never following links.
void removeTree(const std::string& path);

// A new folder under $TMPDIR (or /tmp), removed with its content at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }  // empty if it could not be made

private:
    std::string m_path;
};

}  // namespace tessaro_cli
