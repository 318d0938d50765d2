#pragma once
// A file name on Linux is a string of bytes, mostly UTF-8 but not always (a name made on a
// system that wrote Latin-1, say). Inside the program a path is UTF-16; a byte of a name that
// is not part of valid UTF-8 travels as one character of its own, U+F700 + the byte (U+F780 ...
// U+F7FF, in the private use area), so every name the system lists leads back to its file, and
// survives the settings store and the hand-over to a running window as any text does. A name
// that holds those characters in valid UTF-8 has their bytes carried the same way, one by one,
// so the bytes of every name come back exactly.
#include <string>

namespace korvo {

// The path of the bytes the system gave.
std::u16string PathFromBytes(const std::string& bytes);
// The bytes to give the system for a path.
std::string PathBytes(const std::u16string& path);
// Whether the path holds bytes that are not UTF-8.
bool HasForeignBytes(const std::u16string& path);
// The path as a person is shown it: each byte that is not UTF-8 as U+FFFD.
std::u16string ShownPath(const std::u16string& path);

}  // namespace korvo
