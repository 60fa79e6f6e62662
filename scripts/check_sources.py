#!/usr/bin/env python3
"""Compiles every source and header of the tree on its own with GCC, warnings as errors.

The test trees force-include precompiled headers and compile the test programs in unity batches, so a
source that misses an include builds there and fails a plain build. Here each source compiles alone
with its own command from a GCC tree's compile_commands.json (configured with -DJEK_UNITY_TESTS=0):
the program's sources as the Release build compiles them (GCC's flow warnings need the optimiser),
the others (tests, benchmarks, fuzz targets) for syntax only. Each header compiles in a unit that
includes just it, unless a source of the same name includes it first (that compile already shows it
stands alone). A file no target compiles takes the include folders and definitions of all of them.

usage: check_sources.py <GCC build tree> [jobs [path prefix...]] (prefixes: only those files)
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Compiled for syntax only: what the program's Release build does not hold.
SYNTAX_ONLY = ('tests/', 'bench/', 'fuzz/')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
FIRST_INCLUDE = re.compile(r'\A(?:\s|//[^\n]*\n|/\*.*?\*/)*#\s*include\s+"([^"]+)"', re.S)


def tree_files():
    names = subprocess.run(['git', 'ls-files', '*.cpp', '*.h'], cwd=ROOT, capture_output=True, text=True,
                           check=True).stdout.split()
    return sorted(n for n in names if os.path.isfile(os.path.join(ROOT, n)))


def compile_args(entry):
    """The entry's compiler and options without the launcher, the output and the source."""
    args = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
    # The compiler cache's launcher ("env VAR=... ccache g++ ...") goes.
    while args and (args[0] == 'env' or '=' in args[0] or os.path.basename(args[0]) == 'ccache'):
        args = args[1:]
    out, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg in ('-o', '-MF', '-MT', '-MQ'):
            skip = True
        elif arg in ('-c', '-MD', '-MMD', entry['file']) or arg.startswith('-o'):
            pass
        else:
            out.append(arg)
    return out


def union_args(commands):
    """The first entry's command with every include folder and definition of all the entries."""
    base, extra = [], []
    for n, options in enumerate(commands.values()):
        it = iter(options)
        for arg in it:
            if arg == '-isystem':
                item = (arg, next(it))
            elif arg.startswith('-isystem'):
                item = ('-isystem', arg[len('-isystem'):])
            elif arg.startswith(('-I', '-D')):
                item = (arg,)
            else:
                if n == 0:
                    base.append(arg)
                continue
            if item not in extra:
                extra.append(item)
    return base[:1] + [a for item in extra for a in item] + base[1:]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tree = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else len(os.sched_getaffinity(0))
    with open(os.path.join(tree, 'compile_commands.json')) as f:
        database = json.load(f)
    every_file = tree_files()
    tracked = set(every_file)
    commands = {}
    for entry in database:
        path = os.path.relpath(os.path.join(entry['directory'], entry['file']), ROOT)
        if path in tracked:  # not what the build writes (the embedded style)
            commands[path] = compile_args(entry)
    if not commands:
        sys.exit(f'{tree}/compile_commands.json holds no source of the tree')
    fallback = union_args(commands)

    files = [f for f in every_file if len(sys.argv) < 4 or f.startswith(tuple(sys.argv[3:]))]
    shown_alone = set()
    for path in files:
        if path.endswith('.cpp'):
            with open(os.path.join(ROOT, path), errors='replace') as f:
                first = FIRST_INCLUDE.match(f.read())
            header = os.path.join(os.path.dirname(path), first.group(1)) if first else None
            if header and os.path.splitext(header)[0] == os.path.splitext(path)[0]:
                shown_alone.add(header)

    # A header takes the command of a source that includes it (its include folders are the ones its
    # users have), else of a source in its folder.
    users = {}
    for path in commands:
        with open(os.path.join(ROOT, path), errors='replace') as f:
            for name in INCLUDE.findall(f.read()):
                users.setdefault(os.path.basename(name), path)
    by_folder = {}
    for path, args in commands.items():
        by_folder.setdefault(os.path.dirname(path), args)
    work = []
    skipped = []
    stub_dir = tempfile.mkdtemp(prefix='check-sources-')
    for path in files:
        if path.endswith('.h') and path in shown_alone:
            continue
        if path.startswith('bench/') and path.endswith('.cpp') and path not in commands:
            skipped.append(path)  # a baseline built only where its own library is installed
            continue
        user = users.get(os.path.basename(path)) if path.endswith('.h') else None
        args = commands.get(path) or (user and commands[user]) or by_folder.get(os.path.dirname(path)) or fallback
        source = os.path.join(ROOT, path)
        if path.endswith('.h'):
            source = os.path.join(stub_dir, path.replace('/', '__') + '.cpp')
            with open(source, 'w') as f:
                f.write(f'#include "{os.path.join(ROOT, path)}"\n')
        if path.startswith(SYNTAX_ONLY) or path.endswith('.h') or path not in commands:
            mode = ['-fsyntax-only']
        else:
            mode = ['-c', '-o', '/dev/null']
        work.append((path, args + ['-Werror'] + mode + [source]))

    def run(item):
        path, command = item
        result = subprocess.run(command, cwd=tree, capture_output=True, text=True)
        return path, result.returncode, result.stdout + result.stderr

    failed = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, code, output in pool.map(run, work):
            if code != 0:
                failed.append(path)
                print(f'== {path} does not compile on its own (or warns) with GCC:\n{output}', flush=True)
    for name in os.listdir(stub_dir):
        os.remove(os.path.join(stub_dir, name))
    os.rmdir(stub_dir)
    print(f'{len(work)} compiles ({len(shown_alone & set(files))} headers shown by their source'
          + (f'; not built in this tree: {" ".join(skipped)}' if skipped else '') + '), '
          f'{len(failed)} failed' + (': ' + ' '.join(failed) if failed else ''))
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
