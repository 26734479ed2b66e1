#!/usr/bin/env python3
"""Lists the phrases the program passes to its translation call (literals in src/, the option
lists of resources/ui, the texts kept in the tables of the record and lookup windows and of the
main window's commands) that resources/lang/dictionary.tsv lacks, and the dictionary rows without
English. A caption is known when its row or the row of the same text without its accelerator
exists. Texts built at run time (field labels read from datasets) are not seen: the gate is the
window-coverage test in tests/shell/lang. Exit code 1 when something is missing.

Run: python3 resources/lang/check_dictionary.py
"""
import re, os, sys
ROOT=os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
roots = re.compile(r'\b(CadastraLang|TraduzTexto|tr|lang|tr8|MostraAviso|setDisplayLabel)\s*\(')
def unescape(s):
    out=''; i=0
    while i<len(s):
        c=s[i]
        if c=='\\' and i+1<len(s):
            n=s[i+1]
            out+={'n':'\n','t':'\t','"':'"','\\':'\\',"'":"'",'r':'\r'}.get(n,n); i+=2
        else: out+=c; i+=1
    return out
def scan_args(text, start):
    # returns list of top-level args (raw text) from position after '('
    depth=0; i=start; args=[]; cur=''
    while i < len(text):
        c=text[i]
        if c=='"':
            j=i+1
            while text[j]!='"':
                if text[j]=='\\': j+=1
                j+=1
            cur+=text[i:j+1]; i=j+1; continue
        if c=="'":
            j=i+1
            while text[j]!="'":
                if text[j]=='\\': j+=1
                j+=1
            cur+=text[i:j+1]; i=j+1; continue
        if c in '([{': depth+=1
        if c in ')]}':
            if depth==0:
                args.append(cur); return args
            depth-=1
        if c==',' and depth==0:
            args.append(cur); cur=''; i+=1; continue
        cur+=c; i+=1
    return args
lit=re.compile(r'"((?:[^"\\]|\\.)*)"')
# Calls that only make a string of a literal: the literal inside them is the text translated. A
# literal passed to any other call (a field name whose value is translated, a key) is not. Besides
# Qt's own, a function of the form QString NAME(const char* x) { return QString::fromUtf8(x); }
# (qv::ui::u8 and the files' local helpers) is one; qualified names count by their last part.
string_makers={'QStringLiteral','QString','QLatin1String','QStringView','fromUtf8','fromLatin1'}
maker_def=re.compile(r'QString\s+(\w+)\s*\(\s*const\s+char\s*\*\s*(\w+)\s*\)\s*\{\s*'
                     r'return\s+QString::fromUtf8\(\s*\2\s*\)\s*;\s*\}')
def makers_of(text):
    return {m.group(1) for m in maker_def.finditer(text)}
global_makers=makers_of(open(os.path.join(ROOT,'src/ui/Translate.h'),encoding='utf-8').read())
def shown_literals(arg, wrappers):
    # the literal matches of arg that are not inside a call other than a string maker
    stack=[]; i=0; out=[]
    while i<len(arg):
        c=arg[i]
        if c=='"':
            m=lit.match(arg,i)
            if all(f=='' or f.rpartition('::')[2] in wrappers for f in stack): out.append(m)
            i=m.end(); continue
        if c=="'":
            j=i+1
            while j<len(arg) and arg[j]!="'":
                if arg[j]=='\\': j+=1
                j+=1
            i=j+1; continue
        if c=='(':
            name=re.search(r'([\w:]*)\s*$',arg[:i]).group(1)
            stack.append(name)
        elif c==')' and stack: stack.pop()
        i+=1
    return out
def phrases_in(arg, wrappers):
    # group adjacent literals
    out=[]; pos=0; cur=None; last_end=None
    for m in shown_literals(arg, wrappers):
        between=arg[last_end:m.start()] if last_end is not None else ''
        if cur is not None and between.strip()=='' :
            cur+=unescape(m.group(1))
        else:
            if cur is not None: out.append(cur)
            cur=unescape(m.group(1))
        last_end=m.end()
    if cur is not None: out.append(cur)
    return out
found={}
for dp,dn,fn in os.walk(os.path.join(ROOT,'src')):
    # the platform's report windows are the only platform texts the program translates
    if '/src/platform' in dp and '/src/platform/report' not in dp: continue
    for f in fn:
        if not f.endswith(('.cpp','.h')): continue
        p=os.path.join(dp,f); text=open(p,encoding='utf-8').read()
        wrappers=string_makers|global_makers|makers_of(text)
        # strip comments
        text=re.sub(r'//[^\n]*', lambda m: m.group(0) if m.group(0).count('"')%2 else '', text)
        for m in roots.finditer(text):
            name=m.group(1)
            # skip definitions like QString tr(const QString& text)
            args=scan_args(text, m.end())
            if not args: continue
            if name=='MostraAviso':
                use=args[1:3]
            elif name=='CadastraLang':
                use=args[:1]
            else:
                use=args[:1]
            for a in use:
                if 'const ' in a and 'QString&' in a: continue
                for ph in phrases_in(a, wrappers):
                    if ph and ph!='-': found.setdefault(ph,set()).add(os.path.relpath(p,ROOT))
# Texts kept in the tables of windows and commands: record windows (captions, field labels, pages,
# value lists), lookups (captions, user buttons, column titles), navigator captions, the main
# window's command table.
LIT = r'"((?:[^"\\]|\\.)*)"'
table_patterns = [
    r'\bF\(\s*"[^"]*"\s*,\s*' + LIT,
    r'\bjanela\(\s*"[^"]*"\s*,\s*' + LIT,
    r'\b(?:btn|grade)\(\s*' + LIT,
    r'\bcol\(\s*"[^"]*"\s*,\s*' + LIT,
    r'\bonPage\(\s*' + LIT,
    r'\{Nav::\w+,\s*"[^"]*",\s*' + LIT,
    r'\{"\w+", L::\w+, (?:"[^"]*"|nullptr), ' + LIT,
    r'\{"\w+", L::\w+, (?:"[^"]*"|nullptr), (?:"[^"]*"|nullptr), ' + LIT,
    r'\{"\w+", ' + LIT + r', (?:"[^"]*"|nullptr)\}',
    r'\{"\w+", "[^"]*", ' + LIT + r'\}',
    r'\.caption = ' + LIT,
    r'\.hint = ' + LIT,
]
for rel in ('src/windows/registers/RegisterWindows.cpp', 'src/windows/records/CompRecords.cpp',
            'src/windows/records/RecordView.cpp', 'src/shell/Commands.cpp',
            'src/data/registers/Registers.cpp'):
    text = open(os.path.join(ROOT, rel), encoding='utf-8').read()
    for pat in table_patterns:
        for m in re.finditer(pat, text):
            ph = unescape(m.group(1))
            if ph and ph != '-': found.setdefault(ph, set()).add(rel)
    # the lookups' captions: add("BuscCateg", "Selecione a Categoria", ...) and add(n, "...", ...)
    if rel.endswith('CompRecords.cpp'):
        for m in re.finditer(r'\badd\(\s*(?:"\w+"|n)\s*,\s*' + LIT, text):
            found.setdefault(unescape(m.group(1)), set()).add(rel)
    # value lists and long labels kept in constants
    if rel.endswith('RegisterWindows.cpp'):
        for m in re.finditer(r'\bu8\(' + LIT + r'\)', text):
            ph = unescape(m.group(1))
            if re.search(r'[a-zà-ú]', ph) and not re.match(r'(Ds|Edit|Lookup|DB|Combo|Busc)[A-Z]', ph):
                found.setdefault(ph, set()).add(rel)
        for m in re.finditer(r'const char\* const \w+ =\s*((?:"(?:[^"\\]|\\.)*"\s*)+);', text):
            found.setdefault(''.join(unescape(x) for x in re.findall(LIT, m.group(1))), set()).add(rel)

# option lists
for line in open(os.path.join(ROOT,'resources/ui/ListGroupBox.txt'),encoding='utf-8'):
    line=line.rstrip('\n')
    if not line.strip() or (line.startswith('[') and line.endswith(']')): continue
    found.setdefault(line,set()).add('ListGroupBox')
# Texts held in tables of the code rather than passed literally.
extras=["Atenção","Problema encontrado!","Informação","Confirme","&Sim","&Não","&OK","&Cancelar","&Abortar","&Repetir","&Ignorar","&Todos","Não &para Todos","Sim para To&dos","A&juda","&Fechar",
"Inexistente","Semanal","Quinzenal","Mensal","Bimestral","Trimestral","Semestral","Anual","Cancela o procedimento","Cancela a operação","Quarvel",
"Emitir Carnê ou Recibo","Unidade"]
for e in extras: found.setdefault(e,set()).add('extra')

known={}
for line in open(os.path.join(ROOT,'resources/lang/dictionary.tsv'),encoding='utf-8'):
    line=line.rstrip('\n').rstrip('\r')
    if not line: continue
    pt,_,en=line.partition('\t')
    known[unescape(pt)]=unescape(en)
def bare(t):
    # the caption without its accelerator: the translation call finds it that way too
    return re.sub(r'&(.)', lambda m: '&&' if m.group(1) == '&' else m.group(1), t)
known_bare={bare(k) for k in known}
# a text without a letter (numbers, "?", "...") is not translated
found={k:v for k,v in found.items() if re.search(r'[^\W\d_]', k)}
missing=sorted(k for k in found if k not in known and bare(k) not in known_bare)
untranslated=sorted(k for k,v in known.items() if not v)
for k in missing: print('missing:', repr(k), ', '.join(sorted(found[k])))
for k in untranslated: print('no English:', repr(k))
sys.exit(1 if missing or untranslated else 0)
