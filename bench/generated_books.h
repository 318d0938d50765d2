#pragma once
// Inputs for the benchmarks, generated once per run into a temporary folder that is
// removed at exit: long Russian texts in windows-1251 and UTF-8.
#include <cstddef>
#include <string>

namespace korvo::bench {

// A Russian novel-like text of about `megabytes` MB in UTF-16, generated from a fixed seed.
std::u16string RussianText(size_t megabytes);
// The same text written as a file in the given encoding ("cp1251", "utf8" or "utf16le", the last
// with its byte-order mark); the path.
const std::string& RussianTextFile(const std::string& encoding, size_t megabytes);
// A windows-1251 text of short lines as a fortune file has them (quotes of one to eight lines
// of 15 to 50 bytes, "%" between them), about `megabytes` MB; the path.
const std::string& ShortLineTextFile(size_t megabytes);
// The same text as a FictionBook book of about `megabytes` MB (UTF-8).
const std::string& RussianFictionBookFile(size_t megabytes);
// A FictionBook book (UTF-8) of `paragraphs` short paragraphs, lines of dialogue of one to three
// words, in sections of a thousand with a title each; the path.
const std::string& ShortParagraphFictionBookFile(size_t paragraphs);
// UTF-16 Russian text as windows-1251 bytes (what the text generator uses, and '?' for the rest).
std::string Encode1251(const std::u16string& text);
// A folder for generated inputs, removed when the process ends.
const std::string& ScratchDir();

}  // namespace korvo::bench
