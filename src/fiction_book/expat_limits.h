#pragma once
// Expat's own limits on entity expansion, declared for every build that has them.
#include <expat.h>

#if !defined(XML_DTD) && (XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4))
// Expat builds with DTD support (the only way entities are declared at all) export this;
// its header shows it only to builds that define XML_DTD themselves.
extern "C" XMLPARSEAPI(XML_Bool)
    XML_SetBillionLaughsAttackProtectionActivationThreshold(XML_Parser parser, unsigned long long bytes);
#endif
