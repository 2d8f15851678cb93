#include "Output/powerpoint/SlidePage.h"

#include <cwchar>
#include <cwctype>

#include "Common/xml/Iconv.h"
#include "Output/HtmlEscape.h"

namespace output {
namespace slides {

namespace {

// A list entry names its slide; a title longer than this is cut.
const std::size_t kMaxLabelTitle = 60;
// A cut looks back this far for a space to cut at, so no word is halved.
const std::size_t kWordRoom = 20;

bool blankChar(wchar_t c) { return c < 0x20 || c == 0x7F || c == 0xA0 || std::iswspace(static_cast<wint_t>(c)); }

const char kScript[] =
    "(function(){\n"
    "var stage=document.querySelector('.tsro-stage'),slide=document.querySelector('.TSRO_SLIDE');\n"
    "if(!stage||!slide)return;\n"
    "var nav=document.querySelector('.tsro-nav'),notes=document.getElementById('tsro-notes'),\n"
    " button=document.querySelector('.tsro-notes-button'),\n"
    " prev=document.querySelector('.tsro-nav a[rel=prev]'),next=document.querySelector('.tsro-nav a[rel=next]');\n"
    // The notes come as data and become the panel's paragraphs here: the
    // page's own text is what the slide shows.
    "var data=document.getElementById('tsro-notes-data');\n"
    "if(notes&&data)try{var ps=JSON.parse(data.textContent);for(var i=0;i<ps.length;i++){var p=document.createElement('p');\n"
    " if(ps[i])p.textContent=String(ps[i]);else p.appendChild(document.createElement('br'));notes.appendChild(p);}}catch(err){}\n"
    "var framed=true;\n"
    "try{framed=window.parent!==window;}catch(err){}\n"
    // Inside the entry page its own bar steps through the slides and asks
    // for the notes; it hears whether there are any.
    "if(framed&&nav)nav.hidden=true;\n"
    "function report(first){\n"
    " if(framed)window.parent.postMessage({tsroHasNotes:!!notes,tsroNotesOpen:!!(notes&&!notes.hidden),tsroFirst:!!first},'*');\n"
    "}\n"
    "var w=slide.offsetWidth,h=slide.offsetHeight;\n"
    "function fit(){\n"
    " var strip=nav&&!nav.hidden?nav.offsetHeight:0;\n"
    " if(notes)notes.style.bottom=strip+'px';\n"
    " var room=Math.max(1,window.innerHeight-strip-(notes&&!notes.hidden?notes.offsetHeight:0));\n"
    " var k=Math.min(window.innerWidth/w,room/h);\n"
    " if(!(k>0)||!isFinite(k))k=1;\n"
    " slide.style.transform='scale('+k+')';\n"
    " stage.style.width=Math.floor(w*k)+'px';stage.style.height=Math.floor(h*k)+'px';\n"
    " stage.style.marginTop=Math.max(0,Math.floor((room-h*k)/2))+'px';\n"
    "}\n"
    "function showNotes(on){\n"
    " if(!notes)return;\n"
    " notes.hidden=!on;\n"
    " if(button)button.setAttribute('aria-expanded',on?'true':'false');\n"
    " if(!framed)try{window.sessionStorage.setItem('tsroNotes',on?'1':'0');}catch(err){}\n"
    " fit();report();\n"
    "}\n"
    "if(button)button.onclick=function(){showNotes(notes.hidden);};\n"
    // Notes opened on one slide stay open on the next (the entry page
    // remembers that for the slides it shows); "#notes" in the address
    // opens them too.
    "try{if(!framed&&notes&&window.sessionStorage.getItem('tsroNotes')==='1')notes.hidden=false;}catch(err){}\n"
    "if(notes&&window.location.hash==='#notes')notes.hidden=false;\n"
    "if(button&&notes)button.setAttribute('aria-expanded',notes.hidden?'false':'true');\n"
    "window.addEventListener('resize',fit);fit();report(true);\n"
    "document.addEventListener('keydown',function(e){\n"
    " if(e.altKey||e.ctrlKey||e.metaKey)return;\n"
    " var k=e.keyCode;\n"
    " if(k===78&&notes){showNotes(notes.hidden);e.preventDefault();return;}\n"
    " if(framed){window.parent.postMessage({tsroKey:k},'*');return;}\n"
    " if(notes&&notes.contains(e.target))return;\n"
    " var to=(k===37||k===33)?prev:(k===39||k===34)?next:null;\n"
    " if(to){e.preventDefault();window.location.href=to.href;}\n"
    "});\n"
    // The entry page passes on N pressed while it has the focus.
    "window.addEventListener('message',function(e){\n"
    " if(e.source===window.parent&&e.data&&e.data.tsroNotes===1&&notes)showNotes(notes.hidden);\n"
    "});\n"
    "})();\n";

}  // namespace

std::wstring SlideLabel(unsigned number, const std::wstring& title) {
    std::wstring text;
    for (wchar_t c : title) {
        if (blankChar(c)) {
            if (!text.empty() && text.back() != L' ') text += L' ';
        } else {
            text += c;
        }
    }
    while (!text.empty() && text.back() == L' ') text.pop_back();
    std::wstring label = std::to_wstring(number);
    if (text.empty()) return label;
    if (text.size() > kMaxLabelTitle) {
        std::size_t cut = kMaxLabelTitle;
        const std::size_t space = text.rfind(L' ', kMaxLabelTitle);
        if (space != std::wstring::npos && space + kWordRoom >= kMaxLabelTitle) cut = space;
        text.resize(cut);
        while (!text.empty() && text.back() == L' ') text.pop_back();
        text += L'\u2026';
    }
    return label + L" \u2013 " + text;
}

std::string SlideNavHtml(const std::string& previous, const std::string& next, bool notes) {
    if (previous.empty() && next.empty() && !notes) return std::string();
    std::string html = "<nav class=\"tsro-nav\" aria-label=\"Slides\">";
    if (!previous.empty())
        html += "<a href=\"" + previous + "\" rel=\"prev\" title=\"Previous slide (Left, Page Up)\">&lsaquo;</a>";
    if (notes)
        html += "<button type=\"button\" class=\"tsro-notes-button\" aria-controls=\"tsro-notes\" aria-expanded=\"false\" "
                "title=\"Speaker notes (N)\">&#9776;</button>";
    if (!next.empty()) html += "<a href=\"" + next + "\" rel=\"next\" title=\"Next slide (Right, Page Down)\">&rsaquo;</a>";
    return html + "</nav>\n";
}

std::string NotesPanelHtml(const std::vector<std::wstring>& paragraphs) {
    if (paragraphs.empty()) return std::string();
    std::wstring data = L"[";
    for (const std::wstring& p : paragraphs) data += (data.size() > 1 ? L"," : L"") + JsonText(p);
    return "<aside id=\"tsro-notes\" class=\"tsro-notes\" aria-label=\"Speaker notes\" hidden></aside>\n"
           "<script type=\"application/json\" id=\"tsro-notes-data\">" +
           common::tools::WideToUtf8(data + L"]") + "</script>\n";
}

std::wstring JsonText(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        // Nothing that could end the script element or the string, and no
        // character a script's source cannot hold.
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (c < 0x20 || c == L'<' || c == L'>' || c == L'&' || c == 0x2028 || c == 0x2029 || c == 0x7F) {
            wchar_t hex[8];
            std::swprintf(hex, 8, L"\\u%04x", static_cast<unsigned>(c));
            out += hex;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || static_cast<unsigned long>(c) > 0x10FFFF) {
            out += L"\\ufffd";
        } else {
            out += c;
        }
    }
    return out + L"\"";
}

std::string SlidePageCss() {
    // No rule gives the strip or the panel a display: the hidden attribute
    // hides them as it does anywhere.
    return ".tsro-nav{position:fixed;left:0;right:0;bottom:0;z-index:10;height:30px;box-sizing:border-box;padding-top:3px;"
           "text-align:center;white-space:nowrap;background:#262626;border-top:1px solid #111;font:14px Arial,Helvetica,sans-serif}\n"
           ".tsro-nav a,.tsro-nav button{display:inline-block;box-sizing:border-box;min-width:40px;height:22px;margin:0 4px;padding:0;"
           "vertical-align:top;border:1px solid #555;border-radius:3px;background:#444;color:#eee;font:18px/19px Arial,Helvetica,"
           "sans-serif;text-align:center;text-decoration:none;cursor:pointer}\n"
           // The button keeps its place whichever neighbours a slide has.
           ".tsro-nav .tsro-notes-button{position:absolute;right:8px;top:3px;margin:0}\n"
           ".tsro-nav a:hover,.tsro-nav button:hover,.tsro-nav a:focus,.tsro-nav button:focus{background:#555}\n"
           ".tsro-notes{position:fixed;left:0;right:0;bottom:30px;z-index:10;max-height:40%;overflow:auto;box-sizing:border-box;"
           "padding:8px 16px;background:#fbfbf4;color:#222;border-top:1px solid #111;font:15px/1.4 Arial,Helvetica,sans-serif}\n"
           ".tsro-notes p{margin:0 0 .4em;white-space:pre-wrap}\n"
           "@media print{.tsro-nav{visibility:hidden}.tsro-notes{position:static}}\n";
}

const char* SlidePageScript() { return kScript; }

}  // namespace slides
}  // namespace output
