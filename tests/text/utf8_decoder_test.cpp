/*
 * Checks the UTF-8 decoder, its two length counts and the guess whether a sample is UTF-8.
 * Utf8Decode and Utf8DecodedLength must give the same number for the same bytes, broken ones
 * included, because malformed input is skipped rather than reported. Utf8ShownLength takes a
 * shortcut, so it is compared with the long way of decoding first and passing the units to
 * MeasureShown. LooksLikeUtf8 is tested on its own with samples it must accept or refuse.
 */
#include "text/utf8_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/shown_text.h"

namespace korvo {
namespace {

// Takes ints so that character literals and values above 0x7F can stand in one list; each is cut
// to a byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

// Decodes into a buffer far larger than needed, so that capacity never limits the result, and
// checks the separate length count on the way. The extra unit keeps the buffer from being empty
// when there are no bytes.
std::u16string DecodeAll(const std::vector<uint8_t>& bytes) {
  std::u16string out(bytes.size() * 2 + 1, u'\0');
  uint32_t written = Utf8Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), &out[0],
                                static_cast<uint32_t>(out.size()));
  EXPECT_EQ(written, Utf8DecodedLength(bytes.data(), static_cast<uint32_t>(bytes.size())));
  out.resize(written);
  return out;
}

TEST(Utf8Decoder, DecodesSequencesAndDropsOnlyBrokenLeads) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::u16string expected;
  };
  // A broken lead is dropped alone and decoding goes on with the very next byte: E2 41 42 gives
  // "AB", with the A neither lost nor merged. A sequence cut off by the end gives nothing at all,
  // so 41 E2 82 is just "A".
  const Case cases[] = {
      {"two-byte", Bytes({0xC3, 0xA9}), u"\u00E9"},
      {"three-byte", Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
      {"four-byte becomes a surrogate pair", Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
      {"highest character", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF"},
      {"lone lead before ASCII", Bytes({0xC3, 'A', 'b'}), u"Ab"},
      {"three-byte lead before ASCII", Bytes({0xE2, 'A', 'B'}), u"AB"},
      {"three-byte lead before ASCII at the end", Bytes({0xE2, 'A'}), u"A"},
      {"four-byte lead before ASCII", Bytes({'x', 0xF0, 'A', 'B', 'C'}), u"xABC"},
      {"lead past F4 is dropped", Bytes({0xF8, 'A', 0xFF, 'B'}), u"AB"},
      {"cut two-byte", Bytes({'A', 0xC3}), u"A"},
      {"cut three-byte", Bytes({'A', 0xE2, 0x82}), u"A"},
      {"cut four-byte", Bytes({'A', 0xF0, 0x9F, 0x98}), u"A"},
      {"ASCII runs around a sequence that ends a word",
       Bytes({'0', '1', '2', '3', '4', '5', '6', '7', 0xC3, 0xA9, '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}),
       u"01234567\u00E989abcdefgh"},
      {"empty", Bytes({}), u""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.expected) << c.what;
}

TEST(Utf8Decoder, NeverWritesPastCapacityNorHalfAPair) {
  const std::vector<uint8_t> bytes = Bytes({'A', 0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9, 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                            'I', 'J', 'K'});
  const std::u16string full = DecodeAll(bytes);
  ASSERT_EQ(full, u"A\U0001F600\u00E9BCDEFGHIJK");
  // Starts at 0, where nothing may be written, and ends at the full 14 units, where everything
  // fits.
  for (uint32_t capacity = 0; capacity <= full.size(); ++capacity) {
    std::u16string out(full.size() + 4, u'#');
    uint32_t written = Utf8Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), &out[0], capacity);
    // The pair occupies units 1-2; a capacity of 2 must not start it.
    uint32_t expected = capacity == 2 ? 1 : capacity;
    EXPECT_EQ(written, expected) << "capacity " << capacity;
    EXPECT_EQ(out.substr(0, written), full.substr(0, written));
    // This also covers units below the capacity: with capacity 2, unit 1 must still be '#',
    // because a high surrogate may not be written without its partner.
    EXPECT_EQ(out.substr(written), std::u16string(out.size() - written, u'#')) << "capacity " << capacity;
  }
}

TEST(Utf8Decoder, LengthAgreesWithDecodeOnRandomBytes) {
  std::mt19937 random(20240611);
  // Mostly high bytes and continuation bytes, so that every branch of the decoder is taken.
  const uint8_t alphabet[] = {'a',  ' ',  0x41, 0x80, 0x9F, 0xBF, 0xC3, 0xD0,
                              0xDF, 0xE0, 0xE2, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  // Odd rounds draw from the alphabet and even rounds take any byte value; a size of 0 occurs as
  // well.
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(random() % 40);
    for (uint8_t& b : bytes) b = round % 2 ? alphabet[random() % sizeof alphabet] : static_cast<uint8_t>(random());
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    const uint32_t length = Utf8DecodedLength(bytes.data(), n);
    // Eight units more than counted, so a decoder that produces too much is seen doing so instead
    // of being stopped by the capacity.
    std::vector<char16_t> out(length + 8, u'#');
    ASSERT_EQ(Utf8Decode(bytes.data(), n, out.data(), length + 8), length);
    for (uint32_t i = length; i < out.size(); ++i) ASSERT_EQ(out[i], u'#');
  }
}

TEST(Utf8Decoder, ShownLengthIsWhatTheDecodedTextShows) {
  // Counted while decoding, with runs of ASCII taken many at a time: on any bytes it must be
  // what the walk counts of the decoded units. Sequences that decode to white space or to a
  // soft hyphen (the proper C2 AD and broken or overlong ones) are among the pieces.
  static const std::vector<uint8_t> kPieces[] = {
      Bytes({' '}),  Bytes({'\t'}), Bytes({'\n'}),  Bytes({0}),    Bytes({'a'}),        Bytes({'Z', 'y'}),
      Bytes({0xC2, 0xAD}), Bytes({0xD0, 0x96}), Bytes({0xC0, 0xA0}), Bytes({0xA0, 0xA0}), Bytes({0x82, 0xAD}),
      Bytes({0xE0, 0x80, 0xA0}), Bytes({0xE0, 0x82, 0xAD}), Bytes({0xE2, 0x82, 0xAC}), Bytes({0xF0, 0x9F, 0x98, 0x80}),
      Bytes({0xC3}), Bytes({0xE2, 0x82}), Bytes({0xF5}), Bytes({0xBF}), Bytes({0xFF}),
  };
  // Most of a Russian or Chinese text is sixteen bytes at a time for the count.
  static const std::vector<uint8_t> kCommon[] = {
      Bytes({' '}), Bytes({'a'}), Bytes({0xD0, 0x96}), Bytes({0xD1, 0x8F}), Bytes({0xC3, 0xA9}),
      Bytes({0xE2, 0x80, 0x94}), Bytes({0xE7, 0xAC, 0xAC}), Bytes({0xEF, 0xBF, 0xBD}),
  };
  std::mt19937 random(1402);
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bytes;
    const bool common = round % 3 == 0;
    // Every third round makes at least 16 to 315 bytes of common text. Of the others, those whose
    // number ends in 1 get at least 50 to 249 and the rest at least 0 to 39. Pieces go in whole,
    // so the last one may pass the size.
    const size_t size = common ? 16 + random() % 300 : round % 10 == 1 ? 50 + random() % 200 : random() % 40;
    while (bytes.size() < size) {
      // Even in a common round about one pick in sixteen goes to the branches below, which breaks
      // up the regular stretches.
      if (common && random() % 16 != 0) {
        const std::vector<uint8_t>& piece = kCommon[random() % (sizeof kCommon / sizeof kCommon[0])];
        bytes.insert(bytes.end(), piece.begin(), piece.end());
      } else if (random() % 8 == 0) {
        // A run of ASCII long enough to be taken in pieces.
        for (uint32_t k = random() % 40; k > 0; --k) bytes.push_back(random() % 3 ? 'a' + random() % 26 : ' ');
      } else {
        const std::vector<uint8_t>& piece = kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
        bytes.insert(bytes.end(), piece.begin(), piece.end());
      }
    }
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    // One unit per byte is enough, since no sequence gives more units than it has bytes: four
    // bytes make a pair.
    std::vector<char16_t> units(n + 1);
    units.resize(Utf8Decode(bytes.data(), n, units.data(), n + 1));
    // Soft hyphens are hidden here, so Utf8ShownLength must leave them out of its count too.
    const uint32_t expected =
        MeasureShown<SoftHyphens::kHidden>(units.data(), static_cast<uint32_t>(units.size())).length;
    ASSERT_EQ(Utf8ShownLength(bytes.data(), n), expected) << "round " << round;
  }
}

// A sample needs at least one complete multi-byte sequence and no malformed one. A sequence cut
// off by the end is forgiven, as a sample may stop inside a character, but it does not count as
// evidence.
TEST(Utf8Decoder, SampleTestAcceptsOnlyWellFormedText) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool utf8;
  };
  // One bad sequence outweighs a good one beside it: C0 AF is refused although C3 A9 follows. ED
  // A0 80 would be U+D800 and F4 90 80 80 would be U+110000, both outside what UTF-8 may encode.
  // In the windows-1251 sample CF asks for a continuation byte and F0 is not one.
  const Case cases[] = {
      {"Cyrillic", Bytes({0xD0, 0x9F, 0xD1, 0x80, 'a'}), true},
      {"four-byte", Bytes({'a', 0xF0, 0x9F, 0x98, 0x80}), true},
      {"cut after a complete sequence", Bytes({0xC3, 0xA9, 'a', 0xE2, 0x82}), true},
      {"pure ASCII", Bytes({'a', 'b', 'c'}), false},
      {"only a cut sequence (cafe in windows-1252)", Bytes({'c', 'a', 'f', 0xE9}), false},
      {"stray continuation", Bytes({0xC3, 0xA9, 0x80}), false},
      {"overlong form", Bytes({0xC0, 0xAF, 0xC3, 0xA9}), false},
      {"encoded surrogate", Bytes({0xED, 0xA0, 0x80, 0xC3, 0xA9}), false},
      {"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), false},
      {"windows-1251 letters", Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LooksLikeUtf8(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.utf8) << c.what;
}

}  // namespace
}  // namespace korvo
