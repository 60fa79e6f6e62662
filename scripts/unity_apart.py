#!/usr/bin/env python3
"""Names that sources of one library define each for itself, for its unity batches.

usage: unity_apart.py <source>...  prints "<source>|<name>" for each name at namespace scope (a helper,
constant, type or macro) that another of the given sources defines too: such sources must not share a
batch. It reads a source's lines that begin at column 0 as the tree's format writes its namespace
scope; a member defined out of its class (A::B) is not such a name.
"""
import os
import re
import sys

SKIP = re.compile(r'^(#|//|/\*|\*|\{|namespace\b|template\b|extern\b|public:|private:|protected:|[A-Z_]+\()')
NAME = re.compile(r'(?<![:\w])([A-Za-z_]\w*)\s*$')
TYPE = re.compile(r'^(?:struct|class|union|enum(?:\s+class)?)\s+([A-Za-z_]\w*)')
USING = re.compile(r'^using\s+([A-Za-z_]\w*)\s*=')
DEFINE = re.compile(r'^#\s*define\s+([A-Za-z_]\w*)')
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'decltype', 'noexcept', 'operator', 'alignas',
            'static_assert', 'main', 'struct', 'class', 'union', 'enum', 'const', 'constexpr', 'static', 'inline'}


def line_names(lines):
    found = set()
    for line in lines:
        if line.startswith('}'):  # the name a type's definition ends with: } kTable[] = {
            line = line.lstrip('} ')
        if not line or line[0].isspace():
            continue
        m = DEFINE.match(line)
        if m:
            found.add(m.group(1))
            continue
        if SKIP.match(line) or line.startswith('using namespace'):
            continue
        m = TYPE.match(line) or USING.match(line)
        if m:
            found.add(m.group(1))
            continue
        line = line.split('//')[0]
        # The name before the first of ( { = [ ; (not a member defined out of its class).
        m = re.search(r'[({=\[;]', line)
        m = m and NAME.search(line[:m.start()])
        if m and m.group(1) not in KEYWORDS:
            found.add(m.group(1))
    return found


def read(path):
    with open(path, errors='replace') as f:
        return re.sub(r'/\*.*?\*/', '', f.read(), flags=re.S)


def names(path, folders):
    """The names a source defines, and those a using-directive of it brings from its headers: in a batch
    they would meet a later source's own names of the same spelling."""
    text = read(path)
    found = line_names(text.splitlines())
    used = re.findall(r'^using namespace (\w+);', text, re.M)
    if used:
        for include in re.findall(r'^#\s*include\s+"([^"]+)"', text, re.M):
            for folder in [os.path.dirname(path)] + folders:
                header = os.path.join(folder, include)
                if os.path.isfile(header):
                    lines = read(header).splitlines()
                    for space in used:
                        inside = False
                        for line in lines:
                            if re.match(rf'namespace {space}\s*\{{', line):
                                inside = True
                            elif inside and line.startswith('}  // namespace'):
                                inside = False
                            elif inside:
                                found |= line_names([line])
                    break
    return found


def main():
    folders = sorted({os.path.dirname(path) for path in sys.argv[1:]})
    defined = {path: names(path, folders) for path in sys.argv[1:]}
    count = {}
    for found in defined.values():
        for name in found:
            count[name] = count.get(name, 0) + 1
    for path, found in defined.items():
        for name in sorted(found):
            if count[name] > 1:
                print(f'{path}|{name}')


if __name__ == '__main__':
    main()
