#pragma once
// What both XML readers set up in expat: its limits on entity expansion (declared for every
// build that has them) and the single-byte code pages expat does not know itself.
#include <expat.h>

#include "platform/utf.h"
#include "text/code_page.h"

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

// Fills expat's map for the encoding `name` when it is a single-byte code page of ours, with
// the page's characters also in `table` (256 of them): the page's index, or -1.
inline int MapSingleByteEncoding(const XML_Char* name, XML_Encoding* info, char16_t* table) {
  const int index = FindCodePageByName(FromUtf8(name));
  if (index < 0 || !SingleByteTable(index, table)) return -1;
  for (int i = 0; i < 256; ++i) info->map[i] = table[i];
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return index;
}

}  // namespace korvo
