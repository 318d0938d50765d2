/*
 * Builds the benchmark inputs from one word list and pseudo-random generators with fixed seeds, so
 * the same arguments give the same bytes in every run. RussianText makes the long prose that
 * RussianTextFile encodes and RussianFictionBookFile wraps in markup, while the two short-line
 * generators pick words for themselves. Every function that writes an input puts it in the folder
 * held by ScratchDir and keeps its path in a static map keyed by the arguments. The first call
 * therefore pays for generation, and later calls with the same arguments return the stored path.
 */
#include "generated_books.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/utf.h"

namespace korvo::bench {

namespace {

// Words are picked by index modulo the size of this list, so adding, removing or moving one
// changes all the generated inputs. They hold just letters Encode1251 can map and hyphens, which
// lets them go into XML without escaping.
const char* const kWords[] = {
    "и", "в", "не", "он", "на", "я", "что", "тот", "быть", "с", "а", "весь", "это", "как", "она", "по", "но",
    "они", "к", "у", "ты", "из", "мы", "за", "вы", "так", "же", "от", "сказать", "этот", "который", "мочь",
    "человек", "о", "один", "ещё", "бы", "такой", "только", "себя", "своё", "какой", "когда", "уже", "для",
    "вот", "кто", "да", "говорить", "год", "знать", "мой", "до", "или", "если", "время", "рука", "нет",
    "самый", "ни", "стать", "большой", "даже", "другой", "наш", "свой", "ну", "под", "где", "дело", "есть",
    "сам", "раз", "чтобы", "два", "там", "чем", "глаз", "жизнь", "первый", "день", "тута", "ничто", "потом",
    "очень", "со", "хотеть", "ли", "при", "голова", "надо", "без", "видеть", "идти", "теперь", "тоже",
    "стоять", "друг", "дом", "сейчас", "можно", "после", "слово", "здесь", "думать", "место", "спросить",
    "через", "лицо", "что-то", "тогда", "ведь", "хороший", "каждый", "новый", "жить", "должный", "смотреть",
    "почему", "потому", "сторона", "просто", "нога", "сидеть", "понять", "иметь", "конечный", "делать",
    "вдруг", "над", "взять", "никто", "сделать", "дверь", "перед", "нужный", "понимать", "казаться",
    "работа", "три", "ваш", "уж", "земля", "конец", "несколько", "час", "голос", "город", "последний",
    "пока", "хорошо", "давать", "вода", "более", "хотя", "всегда", "второй", "куда", "пойти", "стол",
    "ребёнок", "увидеть", "сила", "отец", "женщина", "машина", "случай", "ночь", "сразу", "мир", "совсем",
    "остаться", "об", "вид", "выйти", "дать", "работать", "любить", "старый", "почти", "ряд", "оказаться",
    "начало", "твой", "вопрос", "много", "война", "снова", "ответить", "между", "подумать", "опять",
    "белый", "деньги", "значит", "про", "лишь", "минута", "жена", "посмотреть", "правда", "главный",
    "страна", "свет", "ждать", "мать", "будто", "никогда", "товарищ", "дорога", "однажды", "окно"};

// Owns the temporary folder: the constructor creates it and the destructor deletes it with
// everything inside.
struct Scratch {
  std::string path;
  Scratch() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string and not a
    // literal.
    std::string pattern = "/tmp/korvo-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path = pattern;
  }
  ~Scratch() {
    // The overload taking an error code doesn't throw when removal fails, which matters in a
    // destructor that runs at process exit.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

// Each UTF-16 unit gives exactly one byte, so the output is as long as the input. The letters from
// А to я are contiguous in both encodings and need just an offset: я is 0x044F, giving 0xC0 + 0x3F
// = 0xFF. Ё and ё lie outside that range and are mapped one by one.
std::string Encode1251(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c >= 0x0410 && c <= 0x044F) out += static_cast<char>(0xC0 + (c - 0x0410));
    else if (c == 0x0401) out += '\xA8';
    else if (c == 0x0451) out += '\xB8';
    else out += '?';
  }
  return out;
}

const std::string& ScratchDir() {
  // Created on the first call and destroyed at normal process exit, so the returned reference
  // holds for the whole run.
  static Scratch scratch;
  return scratch.path;
}

std::u16string RussianText(size_t megabytes) {
  std::vector<std::u16string> words;
  for (const char* w : kWords) words.push_back(FromUtf8(w));
  // The standard fixes the sequence of mt19937, and plain remainders are used in place of library
  // distributions, whose results may differ between implementations. An extra draw anywhere below
  // would change all the text after it.
  std::mt19937 random(20261222);
  std::u16string text;
  // The target counts UTF-16 units, not bytes: 1 means 1,048,576 characters. The loop tests it
  // between paragraphs, so the text ends with a whole paragraph, and the spare 4096 units cover
  // the overrun.
  const size_t target = megabytes << 20;
  text.reserve(target + 4096);
  // Paragraphs of one to eight sentences, now and then a chapter heading between empty lines.
  size_t paragraph = 0;
  while (text.size() < target) {
    // The counter is already incremented when the number is worked out: paragraph 0 gives 1 / 400
    // + 1 = 1, and paragraph 400 gives 401 / 400 + 1 = 2.
    if (paragraph++ % 400 == 0) text += u"\nГлава " + FromUtf8(std::to_string(paragraph / 400 + 1)) + u"\n\n";
    int sentences = 1 + static_cast<int>(random() % 8);
    for (int s = 0; s < sentences; ++s) {
      int length = 4 + static_cast<int>(random() % 14);
      for (int w = 0; w < length; ++w) {
        std::u16string word = words[random() % words.size()];
        // Capitals lie 0x20 below the small letters from а to я, so и (0x0438) becomes И (0x0418).
        // The word is a copy, which leaves the list unchanged.
        if (w == 0 && word[0] >= 0x0430 && word[0] <= 0x044F) word[0] = static_cast<char16_t>(word[0] - 0x20);
        text += word;
        text += w + 1 == length ? (random() % 5 == 0 ? u"!" : u".") : (random() % 9 == 0 ? u", " : u" ");
      }
      text += u' ';
    }
    text += u'\n';
  }
  return text;
}

const std::string& RussianTextFile(const std::string& encoding, size_t megabytes) {
  static std::map<std::string, std::string> files;
  std::string key = encoding + std::to_string(megabytes);
  auto it = files.find(key);
  if (it != files.end()) return it->second;
  std::u16string text = RussianText(megabytes);
  std::string bytes;
  // An encoding name other than these two falls through to UTF-8.
  if (encoding == "cp1251") {
    bytes = Encode1251(text);
  } else if (encoding == "utf16le") {
    bytes = "\xFF\xFE";
    bytes.reserve(2 + 2 * text.size());
    for (char16_t c : text) {
      // Low byte first, to agree with the mark above: и (0x0438) is written as 38 04.
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
  } else {
    bytes = ToUtf8(text);
  }
  std::string path = ScratchDir() + "/russian-" + key + ".txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // The reference is to the string inside the map, and std::map keeps it valid when further
  // entries are added.
  return files[key] = path;
}

const std::string& ShortLineTextFile(size_t megabytes) {
  static std::map<size_t, std::string> files;
  auto it = files.find(megabytes);
  if (it != files.end()) return it->second;
  std::vector<std::string> words;
  // Encoding the words first makes the sizes below count bytes of the finished file.
  for (const char* w : kWords) words.push_back(Encode1251(FromUtf8(w)));
  std::mt19937 random(14);
  const size_t target = megabytes << 20;
  std::string bytes;
  bytes.reserve(target + 4096);
  while (bytes.size() < target) {
    for (int lines = 1 + static_cast<int>(random() % 8); lines > 0; --lines) {
      // From 15 to 50 bytes. Words are added until the line reaches this length, so the last one
      // may carry it a few bytes past.
      const size_t want = 15 + random() % 36;
      const size_t begin = bytes.size();
      while (bytes.size() - begin < want) {
        if (bytes.size() > begin) bytes += random() % 10 == 0 ? ", " : " ";
        bytes += words[random() % words.size()];
      }
      bytes += random() % 2 ? ".\n" : "\n";
    }
    if (random() % 5 == 0) bytes += "\t\t-- " + words[random() % words.size()] + "\n";
    bytes += "%\n";
  }
  std::string path = ScratchDir() + "/fortune-" + std::to_string(megabytes) + ".txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return files[megabytes] = path;
}

// A FictionBook book from the generated Russian text: a section per chapter with its title,
// a paragraph per line, now and then a few words in emphasis or strong.
const std::string& RussianFictionBookFile(size_t megabytes) {
  static std::map<size_t, std::string> files;
  auto it = files.find(megabytes);
  if (it != files.end()) return it->second;
  const std::u16string text = RussianText(megabytes);
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
      "xmlns:l=\"http://www.w3.org/1999/xlink\">\n<description><title-info><book-title>Generated</book-title>"
      "<lang>ru</lang></title-info></description>\n<body>\n";
  bool open = false;
  size_t paragraph = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(u'\n', at);
    if (end == std::u16string::npos) end = text.size();
    const std::string line = ToUtf8(text.substr(at, end - at));
    at = end + 1;
    if (line.empty()) continue;
    // Tests for a prefix. No sentence can be mistaken for a heading, since no listed word begins
    // this way: "главный" differs at the fifth letter.
    if (line.rfind("Глава", 0) == 0) {
      if (open) xml += "</section>\n";
      xml += "<section><title><p>" + line + "</p></title>\n";
      open = true;
      continue;
    }
    if (!open) {
      xml += "<section>\n";
      open = true;
    }
    // Finds the second space, so the first two words are set off. If there is no space at all,
    // npos + 1 wraps to 0 and the second search fails too.
    const size_t space = line.find(' ', line.find(' ') + 1);
    // Paragraphs 5, 15 and 25 get emphasis, and 10, 20 and 30 get strong.
    if (++paragraph % 5 == 0 && space != std::string::npos) {
      const char* tag = paragraph % 10 == 0 ? "strong" : "emphasis";
      xml += "<p><" + std::string(tag) + ">" + line.substr(0, space) + "</" + tag + ">" + line.substr(space) +
             "</p>\n";
    } else {
      xml += "<p>" + line + "</p>\n";
    }
  }
  if (open) xml += "</section>\n";
  xml += "</body>\n</FictionBook>\n";
  std::string path = ScratchDir() + "/generated-" + std::to_string(megabytes) + ".fb2";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(xml.data(), 1, xml.size(), f);
  std::fclose(f);
  return files[megabytes] = path;
}

const std::string& ShortParagraphFictionBookFile(size_t paragraphs) {
  static std::map<size_t, std::string> files;
  auto it = files.find(paragraphs);
  if (it != files.end()) return it->second;
  const std::string path = ScratchDir() + "/short-paragraphs-" + std::to_string(paragraphs) + ".fb2";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">\n<description><title-info>"
      "<book-title>Short paragraphs</book-title><lang>ru</lang></title-info></description>\n<body>\n";
  std::mt19937 random(10);
  for (size_t i = 0; i < paragraphs; ++i) {
    // Sections open at 0, 1000, 2000 and so on, each closing the one before. Their titles are
    // paragraphs too and come on top of the requested number: ten million paragraphs bring 10,000
    // titles.
    if (i % 1000 == 0) {
      if (i > 0) xml += "</section>\n";
      xml += "<section><title><p>\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 " + std::to_string(i / 1000 + 1) +
             "</p></title>\n";
    }
    xml += "<p>\xE2\x80\x94 ";  // a dash begins a line of dialogue
    for (int words = 1 + static_cast<int>(random() % 3), w = 0; w < words; ++w) {
      if (w > 0) xml += random() % 4 == 0 ? ", " : " ";
      xml += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    }
    xml += random() % 3 == 0 ? "?</p>\n" : ".</p>\n";
    // Writing out after each megabyte or so keeps memory use flat however many paragraphs are
    // asked for. What remains is written after the loop.
    if (xml.size() > (1u << 20)) {
      std::fwrite(xml.data(), 1, xml.size(), f);
      xml.clear();
    }
  }
  xml += "</section>\n</body>\n</FictionBook>\n";
  std::fwrite(xml.data(), 1, xml.size(), f);
  std::fclose(f);
  return files[paragraphs] = path;
}

}  // namespace korvo::bench
