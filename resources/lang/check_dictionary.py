#!/usr/bin/env python3
"""Lists the phrases the program passes to its translation call (literals in src/, the option
lists of resources/ui, a few texts kept in tables) that resources/lang/dictionary.tsv lacks, and
the dictionary rows without English. Texts built at run time (field labels read from datasets)
are not seen. Exit code 1 when something is missing.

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
def phrases_in(arg):
    # group adjacent literals
    out=[]; pos=0; cur=None; last_end=None
    for m in lit.finditer(arg):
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
    if '/src/platform' in dp: continue
    for f in fn:
        if not f.endswith(('.cpp','.h')): continue
        p=os.path.join(dp,f); text=open(p,encoding='utf-8').read()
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
                for ph in phrases_in(a):
                    if ph and ph!='-': found.setdefault(ph,set()).add(os.path.relpath(p,ROOT))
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
missing=sorted(k for k in found if k not in known)
untranslated=sorted(k for k,v in known.items() if not v)
for k in missing: print('missing:', repr(k), ', '.join(sorted(found[k])))
for k in untranslated: print('no English:', repr(k))
sys.exit(1 if missing or untranslated else 0)
