// What became of one document, and the exit status that says so.
#pragma once

namespace tessaro_cli {

enum class Outcome { Converted, Unsupported, Encrypted, Damaged, Unreadable, Failed, TimedOut };

// Exit statuses: sysexits for what the user can fix, the library's own
// numbers for encrypted and damaged documents.
const int kExitFailed = 1;
const int kExitEncrypted = 2;
const int kExitDamaged = 3;
const int kExitUsage = 64;
const int kExitUnsupported = 65;
const int kExitUnreadable = 66;
const int kExitCannotCreate = 73;

inline int exitStatus(Outcome outcome) {
    switch (outcome) {
        case Outcome::Converted: return 0;
        case Outcome::Unsupported: return kExitUnsupported;
        case Outcome::Encrypted: return kExitEncrypted;
        case Outcome::Damaged: return kExitDamaged;
        case Outcome::Unreadable: return kExitUnreadable;
        case Outcome::Failed:
        case Outcome::TimedOut: return kExitFailed;
    }
    return kExitFailed;
}

// The status a child's exit status stands for; anything unknown failed.
inline Outcome outcomeOfExit(int status) {
    switch (status) {
        case 0: return Outcome::Converted;
        case kExitUnsupported: return Outcome::Unsupported;
        case kExitEncrypted: return Outcome::Encrypted;
        case kExitDamaged: return Outcome::Damaged;
        case kExitUnreadable: return Outcome::Unreadable;
        default: return Outcome::Failed;
    }
}

inline const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Converted: return "converted";
        case Outcome::Unsupported: return "unsupported";
        case Outcome::Encrypted: return "encrypted";
        case Outcome::Damaged: return "damaged";
        case Outcome::Unreadable: return "unreadable";
        case Outcome::Failed: return "failed";
        case Outcome::TimedOut: return "timed out";
    }
    return "failed";
}

// A batch exits with its worst document: what needs a person most ranks
// highest.
inline int severity(Outcome outcome) {
    return static_cast<int>(outcome);
}

}  // namespace tessaro_cli
