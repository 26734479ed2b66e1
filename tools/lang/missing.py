#!/usr/bin/env python3
"""Lists, per language the program offers, the phrases of the default dictionary that its
translation file (resources/lang/tr/<code>.tsv, one "Portuguese TAB translation" a line) lacks,
the translations of phrases the dictionary no longer holds, and the translations that do not keep
what their Portuguese has: the accelerator "&" (0 or 1), the blanks at each end, the placeholders
(%1, %s...), the line breaks, at most 300 characters; and the translations left as their
Portuguese that tools/lang/keep.tsv does not name (names, codes, abbreviations, words the language
writes the same).

  python3 tools/lang/missing.py              counts per language; exit code 1 when any is missing
  python3 tools/lang/missing.py --lang es    the phrases Spanish lacks, "Portuguese TAB English"
  python3 tools/lang/missing.py --problems   every translation that breaks a rule
  python3 tools/lang/missing.py --identical  every translation equal to its Portuguese outside
                                             the keep list, "code TAB Portuguese"; exit code 1
                                             when any
  python3 tools/lang/missing.py --fill es FILE
                                             adds FILE's lines, one translation each, in the order
                                             --lang es listed them, to resources/lang/tr/es.tsv

Not shipped with the program.
"""
import os, re, sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
DICT = os.path.join(ROOT, 'resources', 'lang', 'dictionary.tsv')
TR = os.path.join(ROOT, 'resources', 'lang', 'tr')
TABLE = os.path.join(ROOT, 'src', 'ui', 'LangTable.cpp')
KEEP = os.path.join(ROOT, 'tools', 'lang', 'keep.tsv')


def languages():
    """The codes of the visible languages other than Portuguese and English, in table order."""
    text = open(TABLE, encoding='utf-8').read()
    out = []
    for code, hidden in re.findall(r'\{"([^"]+)", "[^"]*", "[^"]*", (?:true|false), (true|false)\}', text):
        if hidden == 'false' and code not in ('pt', 'en'):
            out.append(code)
    return out


def unescape(s):
    return s.replace('\\\\', '\0').replace('\\t', '\t').replace('\\n', '\n').replace('\\r', '\r').replace('\0', '\\')


def read_pairs(path):
    pairs = {}
    if not os.path.exists(path):
        return pairs
    for n, line in enumerate(open(path, encoding='utf-8').read().split('\n'), 1):
        line = line.rstrip('\r')
        if not line:
            continue
        cells = line.split('\t')
        if len(cells) != 2:
            sys.exit(f'{path}:{n}: expected Portuguese TAB text')
        pairs[cells[0]] = cells[1]
    return pairs


def read_keep(path=KEEP):
    """Phrase -> the codes that may leave it as it is (None: every language). A line is
    "Portuguese" or "Portuguese TAB code code..."; "#" starts a comment line."""
    keep = {}
    for n, line in enumerate(open(path, encoding='utf-8').read().split('\n'), 1):
        line = line.rstrip('\r')
        if not line or line.startswith('#'):
            continue
        cells = line.split('\t')
        if len(cells) > 2 or not cells[0]:
            sys.exit(f'{path}:{n}: expected Portuguese, or Portuguese TAB language codes')
        keep[cells[0]] = None if len(cells) == 1 else set(cells[1].split())
    return keep


def without_sense(pt):
    """A phrase as shown: "Entrada|estoque" (a word with its sense after a bar) shows "Entrada"."""
    word, bar, sense = pt.rpartition('|')
    return word if bar and word and re.fullmatch(r'[a-z]+', sense) else pt


def identical(base, code, have, keep):
    """The phrases `code` translates as their own Portuguese, outside the keep list."""
    return [pt for pt, t in have.items()
            if pt in base and t == without_sense(pt)
            and not (pt in keep and (keep[pt] is None or code in keep[pt]))]


def accelerators(s):
    return len(re.findall(r'&(?!&)', s.replace('&&', '')))


def edges(s):
    return (len(s) - len(s.lstrip(' ')), len(s) - len(s.rstrip(' ')))


def placeholders(s):
    return sorted(re.findall(r'%(?:\d+|[sd])', s))


def problems(pt, text):
    out = []
    if not text:
        out.append('empty')
    if accelerators(pt) != accelerators(text):
        out.append('accelerator')
    if edges(pt) != edges(text):
        out.append('blanks at the ends')
    if placeholders(pt) != placeholders(text):
        out.append('placeholders')
    if pt.count('\n') != text.count('\n'):
        out.append('line breaks')
    if len(text) > 300:
        out.append('longer than 300')
    return out


def main(argv):
    base = read_pairs(DICT)
    codes = languages()
    if '--fill' in argv:
        code, path = argv[argv.index('--fill') + 1], argv[argv.index('--fill') + 2]
        if code not in codes:
            sys.exit(f'{code}: not a language the program offers')
        target = os.path.join(TR, code + '.tsv')
        have = read_pairs(target)
        todo = [pt for pt in base if pt not in have]
        texts = [l.rstrip('\r') for l in open(path, encoding='utf-8').read().split('\n')]
        while texts and texts[-1] == '':
            texts.pop()
        if len(texts) != len(todo):
            sys.exit(f'{path}: {len(texts)} lines for {len(todo)} missing phrases')
        for pt, text in zip(todo, texts):
            if '\t' in text or not text:
                sys.exit(f'{path}: an empty line or a TAB in the translation of {pt}')
            have[pt] = text
        with open(target, 'w', encoding='utf-8') as out:
            for pt in base:
                if pt in have:
                    out.write(f'{pt}\t{have[pt]}\n')
            for pt in have:
                if pt not in base:
                    out.write(f'{pt}\t{have[pt]}\n')
        return 0
    if '--lang' in argv:
        code = argv[argv.index('--lang') + 1]
        have = read_pairs(os.path.join(TR, code + '.tsv'))
        for pt, en in base.items():
            if pt not in have:
                print(f'{pt}\t{en}')
        return 0
    keep = read_keep()
    if '--identical' in argv:
        found = [(code, pt) for code in ['en'] + codes
                 for pt in identical(base, code, base if code == 'en' else
                                     read_pairs(os.path.join(TR, code + '.tsv')), keep)]
        for code, pt in found:
            print(f'{code}\t{pt}')
        return 1 if found else 0
    bad = False
    for code in codes:
        have = read_pairs(os.path.join(TR, code + '.tsv'))
        missing = [pt for pt in base if pt not in have]
        stale = [pt for pt in have if pt not in base]
        wrong = [(pt, p) for pt, t in have.items() if pt in base for p in [problems(unescape(pt), unescape(t))] if p]
        if '--problems' in argv:
            for pt, p in wrong:
                print(f'{code}\t{", ".join(p)}\t{pt}\t{have[pt]}')
            continue
        same = identical(base, code, have, keep)
        print(f'{code:6} missing {len(missing):5}  not in the dictionary {len(stale):4}  breaking a rule {len(wrong):4}'
              f'  as in Portuguese {len(same):4}')
        bad = bad or bool(missing or wrong or same)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
