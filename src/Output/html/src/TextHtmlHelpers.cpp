/*
 * Small helpers shared by the HTML writers. They turn twips into point strings, line spacing into
 * a CSS line-height, and any text into a class-name token, a quoted CSS string, a style attribute
 * or a colour. They also turn list numbers and bullets into display text, and a language name into
 * a lang value. The border and cell writers take Points, CssColour and StyleAttribute from here.
 * Each function works on its arguments alone. PaginationScript returns a fixed script that lays
 * the written document out as pages in the browser.
 */
#include "Output/html/src/TextHtmlHelpers.h"

#include <cstdio>

namespace output {
namespace texthtml {

// Twenty twips make a point. The whole points come from t / 20 and each leftover twip adds five
// hundredths, with trailing zeros trimmed. Examples: 30 gives "1.5", 1 gives "0.05", -25 gives
// "-1.25", 40 gives "2".
std::string Points(long twips) {
    const bool negative = twips < 0;
    // Negating in unsigned arithmetic keeps the most negative long from overflowing.
    const unsigned long t = negative ? 0UL - static_cast<unsigned long>(twips) : static_cast<unsigned long>(twips);
    std::string out = (negative && t != 0 ? "-" : "") + std::to_string(t / 20);
    const unsigned long hundredths = (t % 20) * 5;  // one twip is 0.05 pt
    if (hundredths != 0) {
        char b[8];
        std::snprintf(b, sizeof b, ".%02lu", hundredths);
        std::string fraction = b;
        while (fraction.back() == '0') fraction.pop_back();
        out += fraction;
    }
    return out;
}

// Rule 1 is an exact height and rule 2 a minimum, both given in twips. An exact height becomes
// "Npt"; a minimum becomes a max() with 1.15em, so lines never shrink below that. Any other rule
// is read as 240ths of a line.
std::string LineHeight(int spacing, int rule) {
    if (rule == 1 || rule == 2) {
        if (spacing <= 0 || spacing > 20 * 1584) return std::string();  // up to 22 inches
        return rule == 1 ? Points(spacing) + "pt" : "max(1.15em," + Points(spacing) + "pt)";
    }
    // A proportional spacing of 240 is a single line and gives "normal". Other values scale to
    // 1.15 per single line, truncated to hundredths: 360 gives 172, so "1.72"; 480 gives 230, so
    // "2.3". Spacing above ten lines, or at zero or below, gives nothing.
    if (spacing <= 0 || spacing > 240 * 10) return std::string();
    if (spacing == 240) return "normal";
    const int hundredths = spacing * 115 / 240;
    std::string out = std::to_string(hundredths / 100);
    if (hundredths % 100 != 0) {
        char b[8];
        std::snprintf(b, sizeof b, ".%02d", hundredths % 100);
        std::string fraction = b;
        while (fraction.back() == '0') fraction.pop_back();
        out += fraction;
    }
    return out;
}

// Letters, digits and hyphens are kept; every other character becomes its hex code between
// underscores, so a space gives "_20_" and é gives "_E9_". An underscore is itself encoded, so two
// different texts never give the same token, and the result is always ASCII.
std::string SafeToken(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-') {
            out.push_back(static_cast<char>(c));
        } else {
            char b[16];
            std::snprintf(b, sizeof b, "_%lX_", static_cast<unsigned long>(c) & 0xFFFFFFFFUL);
            out += b;
        }
    }
    return out;
}

// Builds a double-quoted CSS string. Printable ASCII stays as it is, except the quote, backslash,
// angle brackets, ampersand and apostrophe, so the result can sit inside a style element or
// attribute without HTML reading those characters.
std::string CssString(const std::wstring& text) {
    std::string out = "\"";
    for (wchar_t c : text) {
        const unsigned long u = static_cast<unsigned long>(c) & 0xFFFFFFFFUL;
        const bool plain = u >= 0x20 && u < 0x7F && c != L'"' && c != L'\\' && c != L'<' && c != L'>' && c != L'&' &&
                           c != L'\'';
        if (plain) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // NUL and what lies beyond Unicode are not characters CSS can name.
        const unsigned long code = (u == 0 || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) ? 0xFFFD : u;
        // The space after the hex escape ends it, so a following hex-looking letter is not
        // absorbed: a quote then "b" gives "\22 b".
        char b[16];
        std::snprintf(b, sizeof b, "\\%lX ", code);
        out += b;
    }
    out += "\"";
    return out;
}

// Only quote and ampersand are escaped, which is enough inside a double-quoted attribute. Quotes
// from CssString survive this way, as &quot; reads back as a quote. The leading space lets callers
// append the result straight after a tag name.
std::string StyleAttribute(const std::string& css) {
    if (css.empty()) return std::string();
    std::string out = " style=\"";
    for (char c : css) {
        if (c == '"') out += "&quot;";
        else if (c == '&') out += "&amp;";
        else out.push_back(c);
    }
    return out + "\"";
}

// Prints the low 24 bits as six uppercase hex digits, so 0xFF0000 gives "#FF0000"; any higher bits
// are dropped.
std::string CssColour(unsigned long rgb) {
    char b[16];
    std::snprintf(b, sizeof b, "#%06lX", rgb & 0xFFFFFFUL);
    return b;
}

namespace {

// Greedy subtraction over a table that includes the subtractive pairs. For example, 1994 takes m,
// cm, xc and iv, giving "mcmxciv".
std::wstring Roman(long value, bool upper) {
    static const struct {
        long value;
        const wchar_t* text;
    } kDigits[] = {{1000, L"m"}, {900, L"cm"}, {500, L"d"}, {400, L"cd"}, {100, L"c"}, {90, L"xc"},
                   {50, L"l"},   {40, L"xl"},  {10, L"x"},  {9, L"ix"},   {5, L"v"},   {4, L"iv"}, {1, L"i"}};
    std::wstring out;
    for (const auto& d : kDigits)
        for (; value >= d.value; value -= d.value) out += d.text;
    // Every letter in the table is lowercase ASCII, so shifting by 'a' to 'A' uppercases it.
    if (upper)
        for (wchar_t& c : out) c = static_cast<wchar_t>(c - L'a' + L'A');
    return out;
}

}  // namespace

// Format 1 gives upper-case Roman numerals and 2 lower-case, only for 1 to 3999. Format 3 gives
// upper-case letters and 4 lower-case, only for 1 to 520. A letter repeats once for each full pass
// of the alphabet: 27 gives "AA", 53 gives "AAA". Format 22 pads 0 to 9 with a zero (7 gives "07",
// -3 stays "-3"). Other formats and out-of-range values fall back to plain decimal.
std::wstring FormatNumber(long value, int format) {
    switch (format) {
        case 1:
        case 2:
            if (value >= 1 && value < 4000) return Roman(value, format == 1);
            break;
        case 3:
        case 4:
            // A, B ... Z, AA, BB ...; a long run of one letter helps nobody.
            if (value >= 1 && value <= 26 * 20)
                return std::wstring(static_cast<std::size_t>((value - 1) / 26 + 1),
                                    static_cast<wchar_t>((format == 3 ? L'A' : L'a') + (value - 1) % 26));
            break;
        case 22: {  // decimal with a leading zero
            std::wstring text = std::to_wstring(value);
            return value >= 0 && value < 10 ? L"0" + text : text;
        }
        case 255:  // no number
            return std::wstring();
        default:
            break;
    }
    return std::to_wstring(value);
}

// Only the first character counts. An empty level text gives a round bullet, and the listed
// symbol-font characters map to Unicode look-alikes. Any other character in the F000 to F0FF
// block, and any control character, also gives the round bullet; everything else is shown as it
// is.
std::wstring BulletText(const std::wstring& levelText) {
    if (levelText.empty()) return L"\u2022";
    const wchar_t c = levelText[0];
    switch (c) {
        case 0xF0A7: return L"\u25AA";  // Wingdings square
        case 0xF0B7: return L"\u2022";  // Symbol bullet
        case 0xF0A8: return L"\u2666";
        case 0xF0D8: return L"\u27A2";
        case 0xF076: return L"\u2756";
        case 0xF0FC: return L"\u2713";
        case 0xF0E8: return L"\u2794";
        case 0xF06E: return L"\u25A0";
        case 0xF06F: return L"\u25A1";
        default: break;
    }
    // Other symbol-font characters mean nothing in a Unicode font; controls
    // nothing at all.
    if ((c >= 0xF000 && c <= 0xF0FF) || c < 0x20) return L"\u2022";
    return std::wstring(1, c);
}

// Accepts only letters, digits, hyphens and underscores, with underscores turned into hyphens, so
// "en_US" gives "en-US". One other character, or an empty or over-long name, rejects the whole
// tag. The tag's structure is not checked.
std::string LanguageTag(const std::wstring& tag) {
    if (tag.empty() || tag.size() > 35) return std::string();
    std::string out;
    for (wchar_t c : tag) {
        const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-';
        if (!ok && c != L'_') return std::string();
        out.push_back(c == L'_' ? '-' : static_cast<char>(c));
    }
    return out;
}

// Returns a string literal that lives for the whole program. The script moves each child of
// .tsro-flow into page boxes. It picks headers and footers by section and by first, even or
// remaining page, and splits a table at its first overflowing row or a paragraph at its first
// overflowing character. It fills in page numbers and counts after all pages exist. Tabs are
// widened to reach the paragraph's data-tabs stops or the default step. Work caps of 20000 tabs
// and characters bound the loops, and layout waits for the load event so measured heights are
// real.
const char* PaginationScript() {
    // Moves the body's own elements into page boxes; never builds markup
    // from text. Without scripts the document reads top to bottom as it is.
    return "(function(){\n"
           "'use strict';\n"
           "function strip(n){if(n.nodeType!==1)return n;n.removeAttribute('id');n.removeAttribute('name');\n"
           " var all=n.querySelectorAll('[id],[name]');for(var i=0;i<all.length;i++){all[i].removeAttribute('id');"
           "all[i].removeAttribute('name');}return n;}\n"
           // Tabs reach the paragraph's next stop, measured from the text's
           // left edge; a hanging indent is a stop of its own; past the last
           // stop, the document's default stops. Right and centred stops take
           // the width of what follows up to the next tab.
           "var LEADERS=['','radial-gradient(circle,currentColor .7px,transparent .9px) 0 100%/4px 3px repeat-x',"
           "'linear-gradient(90deg,currentColor 50%,transparent 50%) 0 85%/6px 1px repeat-x',"
           "'linear-gradient(currentColor,currentColor) 0 90%/100% 1px no-repeat'];\n"
           "function layoutTabs(root){\n"
           " var all=(root||document).querySelectorAll('.tsro-tab'),budget=20000,pt=96/72,paras=[];\n"
           " var d=document.querySelector('.tsro-document'),step=parseFloat(d?d.getAttribute('data-default-tab'):'');\n"
           " step=(step>0?step:36)*pt;\n"
           " for(var a=0;a<all.length;a++){var q=all[a].closest('p,h1,h2,h3,h4,h5,h6');"
           "if(q&&paras[paras.length-1]!==q)paras.push(q);}\n"
           " for(var i=0;i<paras.length&&budget>0;i++){\n"
           "  var p=paras[i],stops=[],parts=(p.getAttribute('data-tabs')||'').split(',');\n"
           "  for(var s=0;s<parts.length;s++){var f=parts[s].split(' ');var at=parseFloat(f[0]);"
           "if(at>=0)stops.push({at:at*pt,kind:f[1],leader:parseInt(f[2],10)||0});}\n"
           "  var tabs=p.querySelectorAll('.tsro-tab');if(!tabs.length)continue;\n"
           "  var cs=getComputedStyle(p),ml=parseFloat(cs.marginLeft)||0,edge=p.getBoundingClientRect().left+parseFloat(cs.paddingLeft)-ml;\n"
           "  if(parseFloat(cs.textIndent)<0)stops.push({at:ml,kind:'l',leader:0});\n"
           "  stops.sort(function(x,y){return x.at-y.at;});\n"
           "  for(var t=0;t<tabs.length&&budget>0;t++,budget--){\n"
           "   var tab=tabs[t];tab.style.display='inline-block';tab.style.width='0';\n"
           "   var x=tab.getBoundingClientRect().left-edge,stop=null;\n"
           "   for(var k=0;k<stops.length;k++)if(stops[k].at>x+1){stop=stops[k];break;}\n"
           "   var w;if(!stop){w=step-(x%step);if(w<1)w+=step;}else{w=stop.at-x;\n"
           "    if(stop.kind!=='l'){var r=document.createRange();r.setStartAfter(tab);\n"
           "     var next=tabs[t+1];if(next&&p.contains(next))r.setEndBefore(next);else r.setEndAfter(p.lastChild);\n"
           "     var seg=r.getBoundingClientRect().width;w-=stop.kind==='c'?seg/2:seg;}}\n"
           "   tab.style.width=Math.max(0,w)+'px';\n"
           "   if(stop&&LEADERS[stop.leader])tab.style.background=LEADERS[stop.leader];\n"
           "  }\n"
           " }\n"
           "}\n"
           // Headers and footers by the section that brings them and the pages
           // they stand on: the section's first page's, the even pages', the
           // rest's. Each is used once as it is, then copied without its ids.
           "function blocks(doc,cls){var o={},l=doc.querySelectorAll(':scope>.'+cls);\n"
           " for(var i=0;i<l.length;i++){var s=l[i].getAttribute('data-section')||'0';o[s]=o[s]||{};"
           "o[s][l[i].getAttribute('data-pages')||'rest']={node:l[i],used:false};}return o;}\n"
           "function pick(all,sec,n,first){var set=all[sec];if(!set)return null;\n"
           " var e=(first&&set.first)||(n%2===0&&set.even)||set.rest;if(!e)return null;\n"
           " var x;if(!e.used){e.used=true;x=e.node;}else x=strip(e.node.cloneNode(true));x.removeAttribute('hidden');return x;}\n"
           "function paginate(){\n"
           " try{layoutTabs();}catch(e){}\n"
           " var doc=document.querySelector('.tsro-document');if(!doc||!doc.parentNode)return;\n"
           " var flow=doc.querySelector('.tsro-flow');if(!flow)return;\n"
           " var headers=blocks(doc,'tsro-header'),footers=blocks(doc,'tsro-footer');\n"
           " var items=[];for(var n=flow.firstChild;n;n=n.nextSibling)items.push(n);\n"
           " var pages=document.createElement('div');pages.className='tsro-pages';\n"
           " doc.parentNode.insertBefore(pages,doc);\n"
           " var count=0,page=null,body=null,hs='0',fs='0',sectionStarts=true,geo=null;\n"
           " function newPage(){\n"
           "  page=document.createElement('div');page.className='tsro-page';\n"
           "  if(geo){page.style.width=geo[0]+'pt';page.style.height=geo[1]+'pt';"
           "page.style.padding=geo[2]+'pt '+geo[3]+'pt '+geo[4]+'pt '+geo[5]+'pt';}\n"
           "  var first=sectionStarts;sectionStarts=false;\n"
           "  var h=pick(headers,hs,count+1,first);if(h)page.appendChild(h);\n"
           "  body=document.createElement('div');body.className='tsro-page-body';page.appendChild(body);\n"
           "  var f=pick(footers,fs,count+1,first);if(f)page.appendChild(f);\n"
           "  pages.appendChild(page);count++;\n"
           // A header or footer taller than its margin pushes the text in.
           "  if(h){var over=h.getBoundingClientRect().bottom-body.getBoundingClientRect().top;if(over>0)body.style.marginTop=over+'px';}\n"
           "  if(f){var under=body.getBoundingClientRect().bottom-f.getBoundingClientRect().top;if(under>0)body.style.marginBottom=under+'px';}\n"
           " }\n"
           " function fits(){return body.scrollHeight<=body.clientHeight+1;}\n"
           // A table that runs past the page goes on at its first row that
           // does not fit, on the next page, in a table like it.
           " function splitTable(t){\n"
           "  var rows=t.rows,limit=body.getBoundingClientRect().bottom,at=-1;\n"
           "  for(var r=0;r<rows.length;r++){if(rows[r].getBoundingClientRect().bottom>limit+1){at=r;break;}}\n"
           "  if(at<0||rows.length<2)return null;\n"
           "  if(at===0){if(t.previousElementSibling)return t;at=1;}\n"
           "  var rest=strip(t.cloneNode(false)),tb=document.createElement('tbody');rest.appendChild(tb);\n"
           "  var moving=[];for(var m=at;m<rows.length;m++)moving.push(rows[m]);\n"
           "  for(var k=0;k<moving.length;k++)tb.appendChild(moving[k]);\n"
           "  return rest;\n"
           " }\n"
           // A paragraph that runs past the page goes on at its first line
           // that does not fit, on the next page, in a paragraph like it.
           " function splitPara(p){\n"
           "  var limit=body.getBoundingClientRect().bottom,w=document.createTreeWalker(p,NodeFilter.SHOW_TEXT),n,r=document.createRange(),cut=null,seen=0;\n"
           "  while(!cut&&(n=w.nextNode())){for(var i=0;i<n.data.length&&seen<20000;i++,seen++){r.setStart(n,i);r.setEnd(n,i+1);\n"
           "   var rc=r.getClientRects();if(rc.length&&rc[0].bottom>limit+1){cut={n:n,i:i};break;}}}\n"
           "  if(!cut)return null;\n"
           "  var head=document.createRange();head.setStart(p,0);head.setEnd(cut.n,cut.i);\n"
           "  if(!/\\S/.test(head.toString()))return null;\n"
           "  var tail=document.createRange();tail.setStart(cut.n,cut.i);tail.setEndAfter(p.lastChild);\n"
           "  var rest=strip(p.cloneNode(false));rest.appendChild(tail.extractContents());\n"
           "  rest.style.textIndent='0';rest.style.marginTop='0';p.style.marginBottom='0';\n"
           "  return rest;\n"
           " }\n"
           " function place(it){\n"
           "  body.appendChild(it);\n"
           "  if(it.nodeType!==1||fits())return;\n"
           "  if(it.tagName==='TABLE'){var rest=splitTable(it);\n"
           "   if(rest===it){newPage();place(it);return;}\n"
           "   if(rest){if(!fits()){page.className+=' tsro-page-grow';}newPage();place(rest);return;}}\n"
           "  if(/^(P|H[1-6])$/.test(it.tagName)){var more=null;try{more=splitPara(it);}catch(e){}\n"
           "   if(more){newPage();place(more);return;}}\n"
           "  if(it.previousElementSibling){newPage();body.appendChild(it);}\n"
           "  if(!fits()){page.className+=' tsro-page-grow';full=true;}\n"
           " }\n"
           " newPage();var full=false;\n"
           " for(var i=0;i<items.length;i++){\n"
           "  var it=items[i];\n"
           // A section begins: its headers and footers from the next page on;
           // that page is its first unless the section began mid-page.
           "  if(it.nodeType===1&&it.className==='tsro-section'){var sn=it.getAttribute('data-section');\n"
           "   var pg=(it.getAttribute('data-page')||'').split(' ');if(pg.length===6)geo=pg;\n"
           "   if(headers[sn])hs=sn;if(footers[sn])fs=sn;sectionStarts=full||!body.firstElementChild;continue;}\n"
           "  if(full&&it.nodeType===1){newPage();full=false;}\n"
           "  if(it.nodeType===1&&it.className==='tsro-page-break'){body.appendChild(it);full=full||!!it.previousElementSibling;continue;}\n"
           "  place(it);\n"
           " }\n"
           " doc.parentNode.removeChild(doc);\n"
           // Page numbers and counts as the pages came out.
           " var all=pages.querySelectorAll('.tsro-page');\n"
           " for(var p=0;p<all.length;p++){\n"
           "  var nums=all[p].querySelectorAll('.tsro-page-number');for(var q=0;q<nums.length;q++)nums[q].textContent=String(p+1);\n"
           "  var cnt=all[p].querySelectorAll('.tsro-page-count');for(var c=0;c<cnt.length;c++)cnt[c].textContent=String(all.length);\n"
           " }\n"
           // The numbers' widths move the tab stops after them.
           " var hf=pages.querySelectorAll('.tsro-header,.tsro-footer');\n"
           " for(var x=0;x<hf.length;x++)if(hf[x].querySelector('.tsro-page-number,.tsro-page-count')){try{layoutTabs(hf[x]);}catch(e){}}\n"
           "}\n"
           // Laid out once pictures and fonts are in, so that heights are real.
           "if(document.readyState==='complete')paginate();else window.addEventListener('load',paginate);\n"
           "})();\n";
}

}  // namespace texthtml
}  // namespace output
