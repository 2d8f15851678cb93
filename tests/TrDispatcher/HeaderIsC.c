/* The public header must compile as plain C. */
#include "tessaro/tessaro.h"

static TSRO_BOOL ignore(TSRO_ULONG message, const wchar_t* text, void* user) {
    (void)message;
    (void)text;
    (void)user;
    return 1;
}

int tessaro_header_is_c(void);
int tessaro_header_is_c(void) {
    /* The record is initialised by position, so field order matters. The function returns 1 only
       if the callback answers 1 and MESSAGE_DONEDOCUMENT is 5. */
    TSRO_EXPORT e = {sizeof(TSRO_EXPORT), 0, 0, 0, ignore, TSRO_DOCTYPE_SPREADSHEET};
    return e.pfnCallback(MESSAGE_END, L"", e.pUserData) == 1 && MESSAGE_DONEDOCUMENT == 5UL;
}
