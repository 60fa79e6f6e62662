#!/usr/bin/env python3
"""Fails when a source includes a header of a layer it may not use (the README's layout table: one
folder a layer, bottom to top). Headers are included by bare name, so each name is looked up among
the layers' headers."""
import os
import re
import subprocess
import sys

ALLOWED = {
    'platform': [],
    'core': ['platform'],
    'model': ['core', 'platform'],
    'vg/graphics': ['platform'],
    'vg/scene': ['vg/graphics', 'platform'],
    'vg/controls': ['vg/scene', 'vg/graphics', 'platform'],
    'update': ['core', 'platform'],
    'shell': ['platform', 'core', 'model', 'vg/graphics', 'vg/scene', 'vg/controls', 'update'],
    'screens': ['platform', 'core', 'model', 'vg/graphics', 'vg/scene', 'vg/controls', 'update', 'shell'],
    'app': ['platform', 'core', 'model', 'vg/graphics', 'vg/scene', 'vg/controls', 'update', 'shell', 'screens'],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    for layer in sorted(ALLOWED, key=len, reverse=True):
        if path.startswith(layer + '/'):
            return layer
    return None


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = subprocess.run(['git', 'ls-files', '--', *ALLOWED], cwd=root, capture_output=True, text=True,
                           check=True).stdout.split()
    owner = {}
    for path in files:
        if path.endswith('.h'):
            owner.setdefault(os.path.basename(path), set()).add(layer_of(path))
    wrong = []
    for path in files:
        if not path.endswith(('.h', '.cpp')):
            continue
        layer = layer_of(path)
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            names = INCLUDE.findall(f.read())
        for name in names:
            layers = owner.get(os.path.basename(name), set())
            if not layers or layer in layers:
                continue
            if not layers & set(ALLOWED[layer]):
                wrong.append(f'{path} includes {name} of {"/, ".join(sorted(layers))}/')
    print('\n'.join(wrong))
    return 1 if wrong else 0


if __name__ == '__main__':
    sys.exit(main())
