#pragma once
// TCR fixtures: the signature, a dictionary of 256 byte strings and a packed text in which
// every byte stands for one dictionary entry. A greedy packer takes the longest entry that
// matches at each point of the text.
#include <string>
#include <vector>

namespace korvo::testing {

// The file bytes: "!!8-Bit!!", each entry as its length byte and bytes, then the packed text.
// Entries past 256 are ignored and missing ones are written empty.
std::string BuildTcr(const std::vector<std::string>& dictionary, const std::string& packed);

// A dictionary for the text: every byte the text uses as an entry of its own, the remaining
// entries filled with the text's most frequent words (with their following space).
std::vector<std::string> MakeTcrDictionary(const std::string& text);

// Packs the text greedily; throws std::invalid_argument when some byte has no entry.
std::string TcrCompress(const std::vector<std::string>& dictionary, const std::string& text);

// BuildTcr(MakeTcrDictionary(text), TcrCompress(...)) in one call.
std::string BuildTcrFile(const std::string& text);

}  // namespace korvo::testing
