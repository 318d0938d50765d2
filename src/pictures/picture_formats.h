#pragma once
// PNG and JPEG files in the table of formats, each opened as a book of one picture.
namespace korvo {

void RegisterPictureFormats();

}  // namespace korvo
