#!/usr/bin/env bash
# The whole-process comparisons with the tools people would otherwise use, on generated inputs:
#   --info of a 200 MB windows-1251 text of short lines    beside iconv -f cp1251 -t utf-8
#   --info of a 20 MB FictionBook book                      beside xmlwf
#   --dump of a 5 MB FictionBook book                       beside pandoc -f fb2 -t plain
#   --render of that book's first page at 480x640           beside mutool draw -F png
# and, when korvo_bench was built, the window's start to its first painted page.
#   bench/compare.sh [BUILD_FOLDER]        (build by default; ROUNDS=5 RUNS=3 set the runs)
# Each pair runs in alternating rounds (with hyperfine when it is installed, else with a loop of
# its own) and the medians of all the runs are compared. A tool that is not installed is skipped;
# scripts/install-deps.sh --bench installs them. Nothing is installed here.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
reader="$build/korvo-reader"
rounds="${ROUNDS:-5}"
runs="${RUNS:-3}"
if [ ! -x "$reader" ]; then
  echo "no $reader: build the reader first (make build)" >&2
  exit 1
fi
command -v python3 >/dev/null || { echo "python3 is needed to make the inputs" >&2; exit 1; }

work="$(mktemp -d /tmp/korvo-compare-XXXXXX)"
trap 'rm -rf "$work"' EXIT
store="$work/registry.sqlite3"

# The inputs: Russian words from a fixed seed. The text is sayings of a line each, about 30
# bytes, between "%" lines (7 million lines in 200 MB of windows-1251); the books are a section
# per 400 paragraphs, now and then with a few words in emphasis or strong.
python3 - "$work" <<'PY'
import random, sys
out = sys.argv[1]
words = ("и в не он на я что тот быть с а весь это как она по но они к у ты из мы за вы так же от сказать "
         "этот который мочь человек о один ещё бы такой только себя своё какой когда уже для вот кто да "
         "говорить год знать мой до или если время рука нет самый ни стать большой даже другой наш свой ну "
         "под где дело есть сам раз чтобы два там чем глаз жизнь первый день ничто потом очень со хотеть ли "
         "при голова надо без видеть идти теперь тоже стоять друг дом сейчас можно после слово здесь думать "
         "место спросить через лицо тогда ведь хороший каждый новый жить смотреть почему потому сторона "
         "просто нога сидеть понять иметь делать вдруг над взять никто сделать дверь перед нужный понимать "
         "казаться работа три ваш уж земля конец час голос город последний пока хорошо давать вода более "
         "хотя всегда второй куда пойти стол ребёнок увидеть сила отец женщина машина случай ночь сразу мир "
         "совсем остаться вид выйти дать работать любить старый почти ряд начало твой вопрос много война "
         "снова ответить между подумать опять белый деньги значит про лишь минута жена правда главный "
         "страна свет ждать мать будто никогда товарищ дорога однажды окно").split()
rnd = random.Random(20261222)

def sentence(count):
    s = " ".join(rnd.choice(words) for _ in range(count))
    return s[0].upper() + s[1:] + rnd.choice(".!.?.")

lines, size = [], 0
while size < 1 << 20:  # a megabyte of sayings, repeated
    line = sentence(rnd.randint(4, 7)) if rnd.random() > 0.05 else "%"
    lines.append(line)
    size += len(line) + 1
block = ("\n".join(lines) + "\n").encode("cp1251")
with open(out + "/fortune-1251.txt", "wb") as f:
    for _ in range(200):
        f.write(block)

def fiction_book(path, megabytes):
    parts = ['<?xml version="1.0" encoding="utf-8"?>\n<FictionBook xmlns="http://www.gribuser.ru/xml/'
             'fictionbook/2.0" xmlns:l="http://www.w3.org/1999/xlink">\n<description><title-info><book-title>'
             'Generated</book-title><lang>ru</lang></title-info></description>\n<body>\n']
    size, chapter = 0, 0
    while size < megabytes << 20:
        chapter += 1
        section = ["<section><title><p>Глава %d</p></title>\n" % chapter]
        for p in range(400):
            text = " ".join(sentence(rnd.randint(4, 17)) for _ in range(rnd.randint(1, 8)))
            if p % 5 == 4:
                first, second, rest = (text.split(" ", 2) + ["", ""])[:3]
                tag = "strong" if p % 10 == 9 else "emphasis"
                text = "<%s>%s %s</%s> %s" % (tag, first, second, tag, rest)
            section.append("<p>%s</p>\n" % text)
        section.append("</section>\n")
        chunk = "".join(section)
        parts.append(chunk)
        size += len(chunk.encode("utf-8"))
    parts.append("</body>\n</FictionBook>\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(parts))

fiction_book(out + "/book-20mb.fb2", 20)
fiction_book(out + "/book-5mb.fb2", 5)
PY

# Prints "MEDIAN_REF MEDIAN_OURS" in milliseconds over `rounds` rounds of `runs` runs each.
medians() {
  local ref="$1" ours="$2" times="$work/times"
  : >"$times"
  for ((round = 0; round < rounds; ++round)); do
    if command -v hyperfine >/dev/null; then
      # Its advice on noise goes to stderr; shown only when a run fails.
      if ! hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/round.json" "$ref" "$ours" \
        >/dev/null 2>"$work/hyperfine.err"; then
        cat "$work/hyperfine.err" >&2
        return 1
      fi
      python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"]
for i, name in enumerate(("ref", "ours")):
    for t in r[i]["times"]: print(name, t)' "$work/round.json" >>"$times"
    else
      python3 -c 'import shlex, subprocess, sys, time
for name, command in (("ref", sys.argv[1]), ("ours", sys.argv[2])):
    for _ in range(int(sys.argv[3])):
        start = time.perf_counter()
        subprocess.run(shlex.split(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print(name, time.perf_counter() - start)' "$ref" "$ours" "$runs" >>"$times"
    fi
  done
  python3 -c 'import statistics, sys
t = {"ref": [], "ours": []}
for line in open(sys.argv[1]):
    name, seconds = line.split(); t[name].append(float(seconds) * 1000)
print("%.1f %.1f" % (statistics.median(t["ref"]), statistics.median(t["ours"])))' "$times"
}

# compare TOOL WHAT TARGET REF_COMMAND OUR_COMMAND: the reader's speed as a multiple of the tool's.
compare() {
  local tool="$1" what="$2" target="$3"
  if ! command -v "$tool" >/dev/null; then
    printf '%-40s skipped: %s is not installed\n' "$what" "$tool"
    return
  fi
  read -r ref ours < <(medians "$4" "$5")
  python3 -c 'import sys
ref, ours = float(sys.argv[3]), float(sys.argv[4])
print("%-40s %s %8.1f ms   korvo-reader %7.1f ms   %6.2fx (target %s)" % (sys.argv[1], sys.argv[2], ref, ours, ref / ours, sys.argv[5]))' \
    "$what" "$tool" "$ref" "$ours" "$target"
}

echo "medians of $rounds rounds of $runs runs; a ratio is how many times faster the reader is"
compare iconv "--info, 200 MB windows-1251 text" 4 \
  "iconv -f cp1251 -t utf-8 -o /dev/null $work/fortune-1251.txt" "$reader --registry $store --info $work/fortune-1251.txt"
compare xmlwf "--info, 20 MB FictionBook" 0.75 \
  "xmlwf $work/book-20mb.fb2" "$reader --registry $store --info $work/book-20mb.fb2"
compare pandoc "--dump, 5 MB FictionBook" 40 \
  "pandoc -f fb2 -t plain -o /dev/null $work/book-5mb.fb2" "$reader --registry $store --dump $work/book-5mb.fb2"
compare mutool "--render, 5 MB FictionBook, 480x640" 40 \
  "mutool draw -q -F png -W 480 -H 640 -w 480 -h 640 -o $work/mutool.png $work/book-5mb.fb2 1" \
  "$reader --registry $store --render $work/korvo.png $work/book-5mb.fb2"

if [ -x "$build/korvo_bench" ]; then
  "$build/korvo_bench" --benchmark_filter=BM_ProcessStartToFirstPaintedPage_Sample --benchmark_repetitions="$rounds" \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ { printf "%-40s %.1f ms (target under 150 ms)\n", "window start to first page, sample", $2 }'
else
  echo "window start to first page: skipped, korvo_bench was not built"
fi
