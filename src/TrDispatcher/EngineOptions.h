/*
 * Declares the exported option key names and CEngineOptions, whose public fields hold one
 * conversion's settings. The constructor parses the option string through the setter table, and
 * the setters can also be called directly afterwards.
 */
#pragma once

#include <map>
#include <string>

#include "Common/Export.h"

// Option keys of the option string.
extern TSRO_EXPORTED const wchar_t* const BASEURL;
extern TSRO_EXPORTED const wchar_t* const OUTPUTFOLDER;
extern TSRO_EXPORTED const wchar_t* const TEMPLATE;
extern TSRO_EXPORTED const wchar_t* const SPLITHEADING;
extern TSRO_EXPORTED const wchar_t* const GENERATEWHITESPACE;
extern TSRO_EXPORTED const wchar_t* const IGNOREFONTFACE;
extern TSRO_EXPORTED const wchar_t* const IGNOREFONTSIZE;
extern TSRO_EXPORTED const wchar_t* const IGNOREFONTCOLOR;
extern TSRO_EXPORTED const wchar_t* const IGNOREPAGEWIDTH;
extern TSRO_EXPORTED const wchar_t* const IGNOREPAGEMARGINS;
extern TSRO_EXPORTED const wchar_t* const STYLESHEET;
extern TSRO_EXPORTED const wchar_t* const H1_6_START;
extern TSRO_EXPORTED const wchar_t* const H1_6_END;
extern TSRO_EXPORTED const wchar_t* const EMPTYCELL;
extern TSRO_EXPORTED const wchar_t* const IMAGEFORMAT;
extern TSRO_EXPORTED const wchar_t* const IMAGEPATH;
extern TSRO_EXPORTED const wchar_t* const IMAGEURL;
extern TSRO_EXPORTED const wchar_t* const OUTPUTFILE;
extern TSRO_EXPORTED const wchar_t* const SPREADSHEETHEADINGS;
extern TSRO_EXPORTED const wchar_t* const SPREADSHEETCELLOVERFLOW;

// The per-conversion option set, parsed from "KEY=VALUE#KEY=VALUE#...".
// Workers and writers read the members directly.
class CEngineOptions {
public:
    // Type of every m_setters entry: a member function that takes the raw value text.
    typedef void (CEngineOptions::*Setter)(const std::wstring&);

    CEngineOptions(const std::wstring& srcPath, const wchar_t* options);

    // Also sets m_srcBaseName from the path.
    void SetSrcPath(const std::wstring& path);
    void SetBaseUrl(const std::wstring& value);
    void SetTemplate(const std::wstring& value);
    void SetSplitHeading(const std::wstring& value);
    void SetGenerateWhiteSpace(const std::wstring& value);
    void SetIgnoreFontFace(const std::wstring& value);
    void SetIgnoreFontSize(const std::wstring& value);
    void SetIgnoreFontColor(const std::wstring& value);
    void SetIgnorePageWidth(const std::wstring& value);
    void SetIgnorePageMargins(const std::wstring& value);
    void SetStyleSheet(const std::wstring& value);
    void SetH16Start(const std::wstring& value);
    void SetH16End(const std::wstring& value);
    void SetEmptyCell(const std::wstring& value);
    void SetImgFormat(const std::wstring& value);
    // Also sets m_outputFolder from the value.
    void SetOutputFile(const std::wstring& value);
    void SetSpreadSheetHeadings(const std::wstring& value);
    void SetSpreadsheetOverflow(const std::wstring& value);

    void InitSetters();
    // Resets the options to their defaults but leaves the source path fields and the setter table
    // as they are.
    void InitDefault();

    bool m_spreadsheetCellOverflow;
    std::wstring m_srcPath;
    // File name without its folder and last extension.
    std::wstring m_srcBaseName;
    // Maps each accepted key text to its setter; filled by the constructor before parsing.
    std::map<std::wstring, Setter> m_setters;
    std::wstring m_baseUrl;
    // Folder part of the output file ending in '/', or "./" when there is none; empty until
    // OUTPUTFILE is given.
    std::wstring m_outputFolder;
    std::wstring m_template;
    // Integer read from SPLITHEADING through parseInteger; 0 by default.
    int m_splitHeading;
    bool m_generateWhiteSpace;
    bool m_ignoreFontFace;
    bool m_ignoreFontSize;
    bool m_ignoreFontColor;
    bool m_ignorePageWidth;
    bool m_ignorePageMargins;
    int m_styleSheet;
    // Heading start text from the H[1..6]START key, with a default set in InitDefault.
    std::wstring m_headingStart;
    std::wstring m_headingEnd;
    std::wstring m_emptyCell;
    std::wstring m_imageFormat;
    // Output file exactly as given to OUTPUTFILE.
    std::wstring m_outputFile;
    std::wstring m_scratchFolder;
    bool m_spreadsheetHeadings;

    static bool parseYesNo(const std::wstring& value);
    static int parseInteger(const std::wstring& value);

private:
    // Only the constructor calls it.
    void parse(const wchar_t* options);
};
