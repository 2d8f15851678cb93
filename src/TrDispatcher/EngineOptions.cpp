/*
 * Holds the option key names and builds a CEngineOptions from a source path and a '#'-separated
 * KEY=VALUE string. The constructor fills the setter table, resets every option to its default,
 * derives the source path fields and then parses, so a given key overrides its default. parse
 * looks each key up in m_setters and calls the member function found there. That setter stores the
 * value as text or converts it through parseYesNo or parseInteger. SetOutputFile also derives
 * m_outputFolder.
 */
#include "TrDispatcher/EngineOptions.h"

#include <cwchar>

// parse compares keys exactly, case included, since they are std::map keys.
const wchar_t* const BASEURL = L"BASEURL";
const wchar_t* const OUTPUTFOLDER = L"OUTPUTFOLDER";
const wchar_t* const TEMPLATE = L"TEMPLATE";
const wchar_t* const SPLITHEADING = L"SPLITHEADING";
const wchar_t* const GENERATEWHITESPACE = L"GENERATEWHITESPACE";
const wchar_t* const IGNOREFONTFACE = L"IGNOREFONTFACE";
const wchar_t* const IGNOREFONTSIZE = L"IGNOREFONTSIZE";
const wchar_t* const IGNOREFONTCOLOR = L"IGNOREFONTCOLOR";
const wchar_t* const IGNOREPAGEWIDTH = L"IGNOREPAGEWIDTH";
const wchar_t* const IGNOREPAGEMARGINS = L"IGNOREPAGEMARGINS";
const wchar_t* const STYLESHEET = L"STYLESHEET";
// The brackets and dots are part of the key text as it must appear in the option string.
const wchar_t* const H1_6_START = L"H[1..6]START";
const wchar_t* const H1_6_END = L"H[1..6]END";
const wchar_t* const EMPTYCELL = L"EMPTYCELL";
const wchar_t* const IMAGEFORMAT = L"IMAGEFORMAT";
const wchar_t* const IMAGEPATH = L"IMAGEPATH";
const wchar_t* const IMAGEURL = L"IMAGEURL";
const wchar_t* const OUTPUTFILE = L"OUTPUTFILE";
const wchar_t* const SPREADSHEETHEADINGS = L"SPREADSHEETHEADINGS";
const wchar_t* const SPREADSHEETCELLOVERFLOW = L"SPREADSHEETCELLOVERFLOW";

// The initializer list gives the fields values before InitDefault sets them again.
CEngineOptions::CEngineOptions(const std::wstring& srcPath, const wchar_t* options)
    : m_spreadsheetCellOverflow(false),
      m_splitHeading(0),
      m_generateWhiteSpace(true),
      m_ignoreFontFace(false),
      m_ignoreFontSize(false),
      m_ignoreFontColor(false),
      m_ignorePageWidth(false),
      m_ignorePageMargins(false),
      m_styleSheet(0),
      m_spreadsheetHeadings(false) {
    // The table must be filled and the defaults set before parse runs. Otherwise given keys would
    // find no setter, or would be overwritten by their defaults.
    InitSetters();
    InitDefault();
    SetSrcPath(srcPath);
    parse(options);
}

// Only keys entered here take effect; parse skips any other key. Each setter receives the text
// after the first '=' unchanged.
void CEngineOptions::InitSetters() {
    m_setters[BASEURL] = &CEngineOptions::SetBaseUrl;
    m_setters[TEMPLATE] = &CEngineOptions::SetTemplate;
    m_setters[SPLITHEADING] = &CEngineOptions::SetSplitHeading;
    m_setters[GENERATEWHITESPACE] = &CEngineOptions::SetGenerateWhiteSpace;
    m_setters[IGNOREFONTFACE] = &CEngineOptions::SetIgnoreFontFace;
    m_setters[IGNOREFONTSIZE] = &CEngineOptions::SetIgnoreFontSize;
    m_setters[IGNOREFONTCOLOR] = &CEngineOptions::SetIgnoreFontColor;
    m_setters[IGNOREPAGEWIDTH] = &CEngineOptions::SetIgnorePageWidth;
    m_setters[IGNOREPAGEMARGINS] = &CEngineOptions::SetIgnorePageMargins;
    m_setters[STYLESHEET] = &CEngineOptions::SetStyleSheet;
    m_setters[H1_6_START] = &CEngineOptions::SetH16Start;
    m_setters[H1_6_END] = &CEngineOptions::SetH16End;
    m_setters[EMPTYCELL] = &CEngineOptions::SetEmptyCell;
    m_setters[IMAGEFORMAT] = &CEngineOptions::SetImgFormat;
    m_setters[OUTPUTFILE] = &CEngineOptions::SetOutputFile;
    m_setters[SPREADSHEETHEADINGS] = &CEngineOptions::SetSpreadSheetHeadings;
    m_setters[SPREADSHEETCELLOVERFLOW] = &CEngineOptions::SetSpreadsheetOverflow;
}

void CEngineOptions::InitDefault() {
    m_baseUrl.clear();
    m_outputFolder.clear();
    m_template.clear();
    m_splitHeading = 0;
    m_generateWhiteSpace = true;
    m_ignoreFontFace = false;
    m_ignoreFontSize = false;
    m_ignoreFontColor = false;
    m_ignorePageWidth = false;
    m_ignorePageMargins = false;
    m_styleSheet = 0;
    m_headingStart = L"<hn><a name=\"{BLOCKNUM}\"></a>";
    m_headingEnd = L"</hn>";
    m_emptyCell = L"&nbsp;";
    m_imageFormat = L"PNG";
    m_outputFile.clear();
    m_scratchFolder = L"/tmp/root/";
    m_spreadsheetHeadings = false;
    // Not set by any key unless given: cells keep the browser's automatic
    // table layout.
    m_spreadsheetCellOverflow = false;
}

// Splits at each '#' and applies the tokens in order, so a repeated key keeps its last value. A
// token without '=' is skipped, and a value may itself contain '='. For example,
// "OUTPUTFILE=a.html#IGNOREFONTSIZE=Yes#" calls SetOutputFile("a.html"), then
// SetIgnoreFontSize("Yes"), and the trailing '#' ends the loop.
void CEngineOptions::parse(const wchar_t* options) {
    if (options == nullptr) return;
    const wchar_t* p = options;
    // A null string, an empty one or one starting with '#' sets nothing.
    if (*p == L'\0' || *p == L'#') return;
    for (;;) {
        const wchar_t* end = p;
        while (*end != L'\0' && *end != L'#') ++end;
        const std::wstring token(p, end);
        const std::wstring::size_type eq = token.find(L'=');
        if (eq != std::wstring::npos) {
            const std::wstring key = token.substr(0, eq);
            const std::map<std::wstring, Setter>::const_iterator it = m_setters.find(key);
            if (it != m_setters.end()) (this->*(it->second))(token.substr(eq + 1));
        }
        if (*end == L'\0') break;
        p = end + 1;
        // An empty token ends parsing: in "A=1##B=2" only A is applied.
        if (*p == L'\0' || *p == L'#') break;
    }
}

// Only the exact text "Yes" is true; "yes", "1" and "true" all give false.
bool CEngineOptions::parseYesNo(const std::wstring& value) { return value == L"Yes"; }

int CEngineOptions::parseInteger(const std::wstring& value) {
    int result = 0;
    // %i reads decimal, 0x-prefixed hex and 0-prefixed octal, so "010" gives 8 and "0x10" gives
    // 16. Trailing text is ignored ("3px" gives 3), and text without a number gives 0.
    if (std::swscanf(value.c_str(), L"%i", &result) != 1) return 0;
    return result;
}

// Keeps the path with backslashes turned into slashes. The base name is the part after the last
// slash, up to its last dot: "C:\docs\report.v2.docx" gives "report.v2", and a name with no dot is
// kept whole.
void CEngineOptions::SetSrcPath(const std::wstring& path) {
    m_srcPath = path;
    for (wchar_t& c : m_srcPath)
        if (c == L'\\') c = L'/';
    const std::wstring::size_type slash = m_srcPath.rfind(L'/');
    std::wstring base = slash == std::wstring::npos ? m_srcPath : m_srcPath.substr(slash + 1);
    const std::wstring::size_type dot = base.rfind(L'.');
    if (dot != std::wstring::npos) base.erase(dot);
    m_srcBaseName = base;
}

void CEngineOptions::SetBaseUrl(const std::wstring& value) { m_baseUrl = value; }
void CEngineOptions::SetTemplate(const std::wstring& value) { m_template = value; }
// An unreadable number resets the split level to 0.
void CEngineOptions::SetSplitHeading(const std::wstring& value) { m_splitHeading = parseInteger(value); }
void CEngineOptions::SetGenerateWhiteSpace(const std::wstring& value) { m_generateWhiteSpace = parseYesNo(value); }
void CEngineOptions::SetIgnoreFontFace(const std::wstring& value) { m_ignoreFontFace = parseYesNo(value); }
void CEngineOptions::SetIgnoreFontSize(const std::wstring& value) { m_ignoreFontSize = parseYesNo(value); }
void CEngineOptions::SetIgnoreFontColor(const std::wstring& value) { m_ignoreFontColor = parseYesNo(value); }
void CEngineOptions::SetIgnorePageWidth(const std::wstring& value) { m_ignorePageWidth = parseYesNo(value); }
void CEngineOptions::SetIgnorePageMargins(const std::wstring& value) { m_ignorePageMargins = parseYesNo(value); }
void CEngineOptions::SetStyleSheet(const std::wstring& value) { m_styleSheet = parseInteger(value); }
void CEngineOptions::SetH16Start(const std::wstring& value) { m_headingStart = value; }
void CEngineOptions::SetH16End(const std::wstring& value) { m_headingEnd = value; }
void CEngineOptions::SetEmptyCell(const std::wstring& value) { m_emptyCell = value; }
void CEngineOptions::SetImgFormat(const std::wstring& value) { m_imageFormat = value; }
void CEngineOptions::SetSpreadSheetHeadings(const std::wstring& value) { m_spreadsheetHeadings = parseYesNo(value); }
void CEngineOptions::SetSpreadsheetOverflow(const std::wstring& value) { m_spreadsheetCellOverflow = parseYesNo(value); }

// m_outputFile keeps the separators as given. The folder is cut from a slash-converted copy, up to
// and including the last slash: "out\a.html" gives "out/", and a bare "a.html" gives "./".
void CEngineOptions::SetOutputFile(const std::wstring& value) {
    m_outputFile = value;
    std::wstring copy = value;
    for (wchar_t& c : copy)
        if (c == L'\\') c = L'/';
    const std::wstring::size_type slash = copy.rfind(L'/');
    m_outputFolder = slash == std::wstring::npos ? std::wstring(L"./") : copy.substr(0, slash + 1);
}
