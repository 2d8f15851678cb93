#pragma once

#include <cstddef>

namespace testsupport {

// Counts the bytes the program holds through operator new, and the most it
// held since the last reset. Defined only in programs that link
// AllocationCounter.cpp, which replaces the global operator new and delete.
class AllocationCounter {
public:
    static std::size_t current();
    static std::size_t peak();
    // The peak starts again from what is held now.
    static void resetPeak();
};

// The peak above what was held when it was made: what one piece of work
// cost at its largest.
class PeakScope {
public:
    PeakScope() : m_base(AllocationCounter::current()) { AllocationCounter::resetPeak(); }
    std::size_t bytes() const {
        const std::size_t p = AllocationCounter::peak();
        return p > m_base ? p - m_base : 0;
    }

private:
    std::size_t m_base;
};

}  // namespace testsupport
