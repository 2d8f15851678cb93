#include "Common/xml/ExpatParser.h"

namespace expatc {

namespace {

// Setting a default handler is what turns off expansion of declared
// entities in content; what it receives (the DTD, comments, those
// references) is not text of the document.
void XMLCALL ignore(void*, const XML_Char*, int) {}

}  // namespace

XML_Parser CreatePartParser() {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) return nullptr;
    XML_SetDefaultHandler(parser, &ignore);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    return parser;
}

}  // namespace expatc
