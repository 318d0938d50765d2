#pragma once
// Expat's own limits on entity expansion, declared for every build that has them.
#include <expat.h>

#if !defined(XML_DTD) && (XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4))
// Expat builds with DTD support (the only way entities are declared at all) export this;
// its header shows it only to builds that define XML_DTD themselves.
extern "C" XMLPARSEAPI(XML_Bool)
    XML_SetBillionLaughsAttackProtectionActivationThreshold(XML_Parser parser, unsigned long long bytes);
#endif

namespace korvo {

// No external entity is ever read: parameter entities stay unparsed (and no handler reads
// outside ones). Expat's guard against entity expansion acts after 1 MiB of expansion instead
// of 8: every character an entity delivers is kept by the readers here.
inline void LimitEntities(XML_Parser parser) {
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4)
  XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, 1u << 20);
#endif
}

}  // namespace korvo
