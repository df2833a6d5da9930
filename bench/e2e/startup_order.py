#!/usr/bin/env python3
"""Writes the program's startup order file from callgrind's outputs.

  startup_order.py PROGRAM ORDER_FILE FIRST_FRAME_DUMP [LATER_DUMP...]

FIRST_FRAME_DUMP holds what ran until the first frame was presented, the
LATER_DUMPs what ran after it; callgrind ran with --demangle=no. The
program's own functions are listed (their linker names, one a line): the
first frame's first, then the rest.
"""
import re
import sys

# Run at every start, before callgrind counts anything: the C run-time's
# registration of the unwinding tables, from the loader's init calls.
UNCOUNTED_AT_START = {'__register_frame_info'}

# "ob=(3) /path" names object 3 and makes it current; "fn=(7) name" names
# function 7; later mentions give the number alone. "cob="/"cfn=" lines
# name callees, whose costs appear under their own "fn=" entries.
NAMING = re.compile(r'^(c?)(ob|fn)=\((\d+)\)(?: (.*))?$')


def functions_of(program, dump):
    objects, functions = {}, {}
    current_object = None
    with open(dump, encoding='utf-8', errors='replace') as f:
        for line in f:
            match = NAMING.match(line.rstrip('\n'))
            if not match:
                continue
            callee, kind, number, name = match.groups()
            table = objects if kind == 'ob' else functions
            if name is not None:
                table[number] = name
            name = table.get(number)
            if callee:
                continue
            if kind == 'ob':
                current_object = name
            elif current_object == program and name and not name.startswith('('):
                # "(below main)" and the like are callgrind's, not symbols.
                yield name


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    program, order_path, dumps = sys.argv[1], sys.argv[2], sys.argv[3:]
    # The first frame's functions, then the rest; each group sorted by name,
    # so that a new order differs from the last only where the code did.
    first = set(functions_of(program, dumps[0]))
    later = set()
    for dump in dumps[1:]:
        later.update(functions_of(program, dump))
    first.update(UNCOUNTED_AT_START)
    order = sorted(first) + sorted(later - first)
    if not order:
        sys.exit(f'startup_order.py: no function of {program} in {", ".join(dumps)}')
    with open(order_path, 'w', encoding='utf-8') as out:
        out.write('\n'.join(order) + '\n')
    print(f'startup_order.py: {len(order)} functions written to {order_path}')


main()
