#!/usr/bin/env python3
"""Longest files and functions of a C++ tree; fails when a file passes 800 lines or a function
150 (brace to brace). Usage: tools/code_lengths.py DIR [N]"""
import os, re, sys

def strip(text):
    # Blank out comments and string/char literals, keeping newlines and length.
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i)); i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = ')' + m.group(1) + '"'
            j = text.find(end, i) + len(end)
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            j += 1
            out.append(c + ' ' * (j - i - 2) + c); i = j
        else:
            out.append(c); i += 1
    return ''.join(out)

FUNC = re.compile(r'\)\s*(const\s*)?(noexcept\s*)?(override\s*)?(final\s*)?(->\s*[\w:<>,\s\*&]+)?(:\s*[^;{}]*)?$', re.S)
SCOPE = re.compile(r'\b(namespace|class|struct|union|enum)\b')
CONTROL = re.compile(r'^\s*(if|for|while|switch|catch)\b')

def functions(path):
    text = strip(open(path, encoding='utf-8').read())
    stack = []  # (kind, start_line, name)
    head_start = 0
    line = 1
    found = []
    for i, c in enumerate(text):
        if c == '\n':
            line += 1
        elif c in '{}':
            if c == '{':
                head = text[head_start:i]
                in_code = any(k in ('code', 'func') for k, _, _ in stack)
                kind = 'code'
                if not in_code:
                    h = head.strip()
                    if SCOPE.search(h) and '(' not in h:
                        kind = 'scope'
                    elif FUNC.search(h) and not CONTROL.match(h) and '=' not in h.split('(')[0]:
                        kind = 'func'
                    elif h.startswith('extern'):
                        kind = 'scope'
                    else:
                        kind = 'code' if '(' in h else 'scope'
                name = ' '.join(head.strip().split())[-90:]
                stack.append((kind, line, name))
            else:
                if stack:
                    kind, start, name = stack.pop()
                    if kind == 'func':
                        found.append((line - start + 1, start, name))
            head_start = i + 1
        elif c == ';':
            head_start = i + 1
    return found

root = sys.argv[1]
top = int(sys.argv[2]) if len(sys.argv) > 2 else 5
files, funcs = [], []
for d, _, names in os.walk(root):
    for nm in names:
        if nm.endswith(('.cpp', '.h', '.hpp', '.cc')):
            p = os.path.join(d, nm)
            files.append((sum(1 for _ in open(p, encoding='utf-8')), p))
            funcs += [(n, p, s, name) for n, s, name in functions(p)]
files.sort(reverse=True); funcs.sort(reverse=True)
print('longest files:')
for n, p in files[:top]: print(f'  {n:5d}  {p}')
print('longest functions (lines, brace to brace):')
for n, p, s, name in funcs[:top]: print(f'  {n:5d}  {p}:{s}  {name}')
over_f = [f for f in files if f[0] > 800]; over_fn = [f for f in funcs if f[0] > 150]
print(f'files over 800 lines: {len(over_f)}; functions over 150 lines: {len(over_fn)}')
sys.exit(1 if over_f or over_fn else 0)
