#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace output {

// Writing the files of a conversion. Every byte counts towards the
// conversion's output ceiling, and a file that cannot be written, or would
// pass the ceiling, fails the conversion with a message naming it: a page
// that silently lacks its pictures or style sheet is not a success.

// Writes a whole file; false (error raised, nothing left behind) when it
// cannot be written or the ceiling would be passed.
bool WriteOutputFile(const std::string& path, const void* data, std::size_t size);
// Counts a file that another writer (the chart or metafile drawing) made;
// false (error raised, file removed) when it passes the ceiling.
bool CountOutputFile(const std::string& path);
// Counts bytes already written to path; false (error raised) beyond the ceiling.
bool CountOutput(const std::string& path, std::uint64_t bytes);
// Raises the error of a file that could not be written, with errno's text.
void RaiseWriteError(const std::string& path);
// What may still be written, within limit.
std::uint32_t OutputRoom(std::uint32_t limit);

}  // namespace output
