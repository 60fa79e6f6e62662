#!/usr/bin/env python3
"""Compiles sources and headers of the tree on their own with GCC, warnings as errors.

The test trees force-include precompiled headers and compile the test programs in unity batches, so a
source that misses an include builds there and fails a plain build. Here each source compiles alone
with its own command from a GCC tree's compile_commands.json (configured with -DJEK_UNITY_TESTS=0).
Each header compiles in a unit that includes just it, unless a source of the same name includes it
first (that compile already shows it stands alone). A file no target compiles takes the include
folders and definitions of all of them.

By default it checks what no test tree compiles alone: the sources under tests/ and bench/ and the
headers that no source of their own includes first, for syntax only, each with a precompiled header
of the standard library's, gtest's and gmock's headers (the project's own headers are never in it, so
a missing project include still fails; a missing standard include does not). The program's other
sources the Release build compiles alone. --all checks every source and header without a
precompiled header: the program's sources as the Release build compiles them (GCC's flow warnings need
the optimiser), the others for syntax only.

--clang-tree takes the clang Debug tree itself (unity batches, precompiled headers of the standard and
test libraries): each test source its batch compiles after another and each header no source of its
own includes first, for syntax only with the tree's own commands, so no precompiled header of its own
is built (a missing project include fails; a missing standard include does not). The program's sources
that tree batches too are left to the GCC Release build, which compiles each alone.

usage: check_sources.py [--all | --clang-tree] <build tree> [jobs [path prefix...]] (prefixes: only those files)
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Compiled for syntax only: what the program's Release build does not hold.
SYNTAX_ONLY = ('tests/', 'bench/', 'fuzz/')
# What no test tree compiles alone: the test programs' sources are batched there, the benchmarks not
# built at all.
NOT_ALONE_IN_TREES = ('tests/', 'bench/')
# The precompiled header: headers of the standard library and of the test libraries, none of the
# project's. Each is taken only where it is installed.
PCH_HEADERS = ['algorithm', 'array', 'atomic', 'charconv', 'chrono', 'cmath', 'condition_variable', 'cstdint',
               'cstdio', 'cstdlib', 'cstring', 'deque', 'filesystem', 'fstream', 'functional', 'map', 'memory',
               'mutex', 'optional', 'set', 'sstream', 'stdexcept', 'string', 'string_view', 'thread',
               'unordered_map', 'utility', 'variant', 'vector', 'gtest/gtest.h', 'gmock/gmock.h',
               'benchmark/benchmark.h']
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
UNITY_INCLUDE = re.compile(r'^#include "(/[^"]+)"', re.M)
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


# For syntax only the options that shape code generation alone go, and these come, so that one
# precompiled header serves every unit (gtest's options are harmless where gtest is not used).
CODE_ONLY = ('-fPIC', '-fpic', '-fvisibility=')
PCH_OPTIONS = ['-pthread', '-D_REENTRANT', '-DGTEST_HAS_PTHREAD=1']
# The definitions the precompiled headers read; others do not matter to them.
PCH_DEFINES = ('-DNDEBUG', '-D_FORTIFY_SOURCE', '-D_REENTRANT', '-DGTEST_')


def syntax_args(args):
    """A unit's command for syntax only with the precompiled header."""
    kept = [a for a in args if not a.startswith(CODE_ONLY)]
    return kept + [a for a in PCH_OPTIONS if a not in kept]


def pch_key(args):
    """What of a command the precompiled header must be built with: the options but the include
    folders, the definitions no standard or test header reads and the warnings."""
    key, it = [], iter(args[1:])
    for arg in it:
        if arg == '-isystem':
            next(it)
        elif arg.startswith(('-I', '-isystem', '-W')) or (arg.startswith('-D') and not arg.startswith(PCH_DEFINES)):
            pass
        else:
            key.append(arg)
    return tuple(sorted(set(key)))  # the order of these options does not matter to it


def build_pch(compiler, key, isystem, folder):
    """The precompiled header for commands of this key, in folder: the options that include it, or
    none if GCC would not take it (the units then parse those headers themselves)."""
    header = os.path.join(folder, 'check-pch.h')
    with open(header, 'w') as f:
        for name in PCH_HEADERS:
            f.write(f'#if __has_include(<{name}>)\n#include <{name}>\n#endif\n')
    built = subprocess.run([compiler] + isystem + list(key) + ['-x', 'c++-header', header, '-o', header + '.gch'],
                           capture_output=True, text=True)
    probe = os.path.join(folder, 'probe.cpp')
    with open(probe, 'w') as f:
        f.write('int probe;\n')
    taken = built.returncode == 0 and subprocess.run(
        [compiler] + list(key) + ['-Winvalid-pch', '-Werror', '-include', header, '-fsyntax-only', probe],
        capture_output=True).returncode == 0
    if not taken:
        print(f'the precompiled header is not taken ({" ".join(key)}); the units parse its headers:\n{built.stderr}',
              flush=True)
    return ['-include', header] if taken else []


def unity_members(entry):
    """The tracked sources a unity batch's entry compiles, in its order ([] for any other entry)."""
    source = os.path.join(entry['directory'], entry['file'])
    if '/Unity/' not in source:
        return []
    with open(source) as f:
        return [os.path.relpath(name, ROOT) for name in UNITY_INCLUDE.findall(f.read())]


def main():
    argv = [a for a in sys.argv[1:] if a not in ('--all', '--clang-tree')]
    every = '--all' in sys.argv[1:]
    clang_tree = '--clang-tree' in sys.argv[1:]
    if not argv:
        sys.exit(__doc__)
    tree = os.path.abspath(argv[0])
    jobs = int(argv[1]) if len(argv) > 1 else len(os.sched_getaffinity(0))
    prefixes = tuple(argv[2:])
    with open(os.path.join(tree, 'compile_commands.json')) as f:
        database = json.load(f)
    every_file = tree_files()
    tracked = set(every_file)
    commands = {}
    batched = set()  # sources a batch compiles after another one
    for entry in database:
        path = os.path.relpath(os.path.join(entry['directory'], entry['file']), ROOT)
        if path in tracked:  # not what the build writes (the embedded style)
            commands[path] = compile_args(entry)
        members = [m for m in unity_members(entry) if m in tracked]
        for m in members:
            commands[m] = compile_args(entry)
        batched.update(members[1:])
    if not commands:
        sys.exit(f'{tree}/compile_commands.json holds no source of the tree')
    fallback = union_args(commands)

    files = [f for f in every_file if not prefixes or f.startswith(prefixes)]
    shown_alone = set()
    for path in files:
        if path.endswith('.cpp'):
            with open(os.path.join(ROOT, path), errors='replace') as f:
                first = FIRST_INCLUDE.match(f.read())
            header = os.path.join(os.path.dirname(path), first.group(1)) if first else None
            # The clang tree shows only what it compiles (not the benchmarks).
            if header and os.path.splitext(header)[0] == os.path.splitext(path)[0] \
                    and (not clang_tree or path in commands):
                shown_alone.add(header)
    if clang_tree:
        # The tree compiled each test batch's first source alone; the program's sources, batched there
        # too, the GCC Release build of the test command compiles alone.
        files = [f for f in files if f.endswith('.h') or (f in batched and f.startswith(NOT_ALONE_IN_TREES))]
    elif not every:
        files = [f for f in files if f.endswith('.h') or f.startswith(NOT_ALONE_IN_TREES)]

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
        if path.startswith(SYNTAX_ONLY) or path.endswith('.h') or path not in commands or not every or clang_tree:
            mode = ['-fsyntax-only']
        else:
            mode = ['-c', '-o', '/dev/null']
        work.append((path, args, mode + [source]))

    # One precompiled header for the units of the most common options (after syntax_args: all of them,
    # as the trees stand); others parse those headers themselves.
    pch_options, common = [], None
    if not every and not clang_tree:  # the clang tree's commands bring its own precompiled headers
        work = [(path, syntax_args(args), rest) for path, args, rest in work]
        keys = [pch_key(args) for _, args, _ in work]
        common = max(set(keys), key=keys.count)
        isystem = [a for item in fallback_isystem(fallback) for a in item]
        pch_options = build_pch(fallback[0], common, isystem, stub_dir)

    def run(item):
        path, args, rest = item
        command = args + (pch_options if common and pch_key(args) == common else []) + ['-Werror'] + rest
        result = subprocess.run(command, cwd=tree, capture_output=True, text=True)
        return path, result.returncode, result.stdout + result.stderr

    failed = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, code, output in pool.map(run, work):
            if code != 0:
                failed.append(path)
                print(f'== {path} does not compile on its own (or warns) with '
                      f'{os.path.basename(fallback[0])}:\n{output}', flush=True)
    shutil.rmtree(stub_dir)
    print(f'{len(work)} compiles ({len(shown_alone & set(files))} headers shown by their source'
          + (', the other sources compiled alone by the tree or the Release build' if clang_tree
             else '' if every else ', the other sources compiled alone by the Release build'
             + ('' if pch_options else ', no precompiled header'))
          + (f'; not built in this tree: {" ".join(skipped)}' if skipped else '') + '), '
          f'{len(failed)} failed' + (': ' + ' '.join(failed) if failed else ''))
    sys.exit(1 if failed else 0)


def fallback_isystem(args):
    """The -isystem folders of a command, as pairs."""
    return [(a, b) for a, b in zip(args, args[1:]) if a == '-isystem']


if __name__ == '__main__':
    main()
