#pragma once
// Plain text in the table of formats: four ways of dividing lines into paragraphs.
namespace korvo {

// Registers the plain-text formats, which take any bytes: register them after the others.
void RegisterPlainTextFormats();

}  // namespace korvo
