#pragma once
// FictionBook in the table of formats.
namespace korvo {

void RegisterFictionBookFormat();

}  // namespace korvo
