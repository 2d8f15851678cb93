/*
 * Builds picture paths from the options' output folder, an empty folder without options, and
 * formats integers as wide decimal text.
 */
#include "Output/WriterBase.h"

#include <cwchar>

std::wstring WriterBase::GetImageFilename(const std::wstring& name) const {
    return (m_options ? m_options->m_outputFolder : std::wstring()) + name;
}

std::wstring WriterBase::convertNumToStr(int value) {
    wchar_t buffer[16];
    if (std::swprintf(buffer, sizeof buffer / sizeof buffer[0], L"%d", value) < 0) return std::wstring();
    return buffer;
}
