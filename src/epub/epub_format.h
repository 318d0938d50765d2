#pragma once
// Registers the EPUB book in the table of formats.

namespace korvo {

void RegisterEpubFormat();

}  // namespace korvo
