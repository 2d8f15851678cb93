/*
 * libTessaro: office documents (DOC, DOCX, XLS, XLSX, PPT, PPTX) to HTML.
 *
 * One conversion is one call of TSROV_ExportFromFile2 on the caller's
 * thread. Progress, every output file and, on failure, one error text reach
 * the host through the callback of TSRO_EXPORT. Conversions are not
 * reentrant: run one at a time per process.
 */
#ifndef TESSARO_TESSARO_H
#define TESSARO_TESSARO_H

#include <stddef.h>
#include <wchar.h>

#if defined(_WIN32)
#  define TSRO_API __declspec(dllimport)
#elif defined(__GNUC__)
#  define TSRO_API __attribute__((visibility("default")))
#else
#  define TSRO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned long TSRO_ULONG;
typedef int TSRO_BOOL;

/* Callback message codes: the first argument of the host's callback. */
#define MESSAGE_LOADING      0UL /* text: a path (source file or output folder) */
#define MESSAGE_TEXT         1UL /* text: a free text, in practice "Unknown error." */
#define MESSAGE_NEWDOCUMENT  2UL /* text: full path of an output file just created */
#define MESSAGE_ERROR        3UL /* text: the error text of a failed conversion */
#define MESSAGE_END          4UL /* text: the same path as the message before it */
#define MESSAGE_DONEDOCUMENT 5UL /* text: a path (source file or output folder) */

/* Status codes returned by TSROV_ExportFromFile2. */
#define TSRO_STATUS_OK         0
#define TSRO_STATUS_FAILED    (-1)
#define TSRO_STATUS_ENCRYPTED (-2)
#define TSRO_STATUS_CORRUPT   (-3)

/* Document-type hints for lDocType, used only when the file extension is
 * not one the library knows. */
#define TSRO_DOCTYPE_WORD         25
#define TSRO_DOCTYPE_WORD_ALT     42
#define TSRO_DOCTYPE_PRESENTATION 47
#define TSRO_DOCTYPE_SPREADSHEET  52

/*
 * The text pointer is valid only during the call. The return value does not
 * stop the conversion.
 */
typedef TSRO_BOOL (*TSRO_CALLBACK)(TSRO_ULONG message, const wchar_t* text,
                                   void* userData);

typedef struct TSRO_EXPORT {
    TSRO_ULONG ulSize;       /* size of the record; never read by the library */
    void* pReserved1;        /* copied, never read */
    void* pReserved2;        /* copied, never read */
    void* pUserData;         /* handed back as the callback's third argument */
    TSRO_CALLBACK pfnCallback;
    long lDocType;           /* document-type hint, see TSRO_DOCTYPE_* */
} TSRO_EXPORT;

/* Obsolete: logs an error and returns 0xFFFFFFFF. */
TSRO_API unsigned long TSROV_ExportFromFile(const char* fileName,
                                            TSRO_EXPORT* exp);

/*
 * Converts fileName. outputAndOptions is the output file's path, optionally
 * followed by "#KEY=VALUE" options. exp may be null: messages then go to the
 * library's log. Returns one of the TSRO_STATUS_* codes.
 */
TSRO_API int TSROV_ExportFromFile2(const char* fileName,
                                   const char* outputAndOptions,
                                   TSRO_EXPORT* exp);

#ifdef __cplusplus
}
#endif

#endif /* TESSARO_TESSARO_H */
