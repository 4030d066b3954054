#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs clang-tidy, with the tree's .clang-tidy, on every source file under the
named folders of src/, as the build compiles it, and fails on any warning.

The build compiles most targets in batches, so its compile_commands.json names
the batch files; each source file a batch includes is checked on its own with
the batch's command.

Usage: runTidy.py CLANG_TIDY BUILD_DIR SOURCE_ROOT FOLDER...
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

BATCH_MEMBER = re.compile(r'^#include "([^"]+)"', re.M)


def commands_by_file(build_dir):
    """Each compiled file -> its entry, a batch's files taking the batch's command."""
    path = os.path.join(build_dir, 'compile_commands.json')
    try:
        entries = json.load(open(path, encoding='utf-8'))
    except OSError as error:
        sys.exit(f'{path}: {error.strerror}; configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON')
    found = {}
    for entry in entries:
        compiled = entry['file']
        if '/Unity/unity_' not in compiled:
            found.setdefault(compiled, entry)
            continue
        for member in BATCH_MEMBER.findall(open(compiled, encoding='utf-8').read()):
            found.setdefault(member, dict(entry, file=member, command=entry['command'].replace(compiled, member)))
    return found


def tidy_one(clang_tidy, database, source):
    run = subprocess.run([clang_tidy, '--quiet', '-p', database, source],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    report = '\n'.join(line for line in run.stdout.splitlines()
                       if not re.match(r'^\d+ warnings? (and \d+ errors? )?generated\.$', line))
    return source, run.returncode, report


def main(clang_tidy, build_dir, source_root, folders):
    if not os.path.isfile(clang_tidy):
        sys.exit(f'clang-tidy not found ({clang_tidy}); "bash scripts/setup.sh test" installs it')
    source_root = os.path.realpath(source_root)
    prefixes = tuple(os.path.join(source_root, folder) + os.sep for folder in folders)
    entries = commands_by_file(build_dir)
    chosen = sorted(entry for entry in entries if os.path.realpath(entry).startswith(prefixes))
    if not chosen:
        sys.exit(f'no compiled file under {", ".join(folders)} in {build_dir}/compile_commands.json')
    failed = 0
    with tempfile.TemporaryDirectory() as database:
        with open(os.path.join(database, 'compile_commands.json'), 'w', encoding='utf-8') as out:
            json.dump([entries[source] for source in chosen], out)
        workers = min(4, os.cpu_count() or 1)
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            for source, status, report in pool.map(lambda s: tidy_one(clang_tidy, database, s), chosen):
                if status != 0 or report.strip():
                    failed += 1
                    print(report.strip() or f'{source}: clang-tidy ended with status {status}', flush=True)
    print(f'{len(chosen)} file(s) checked, {failed} with findings')
    return 1 if failed else 0


if __name__ == '__main__':
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]))
