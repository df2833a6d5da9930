#!/usr/bin/env python3
"""Writes the program's startup order file from callgrind's outputs.

  startup_order.py PROGRAM ORDER_FILE FIRST_FRAME_DUMP [LATER_DUMP...]

FIRST_FRAME_DUMP holds what ran until the first frame was presented, the
LATER_DUMPs what ran after it; callgrind ran with --demangle=no. The
program's own functions are listed (their linker names, one a line): the
first frame's first, then the rest.
"""
import re
import subprocess
import sys

# Run at every start but missing from callgrind's names: the C run-time's
# registration of the unwinding tables, from the loader's init calls, runs
# before callgrind counts anything; the entry point, _start, it calls
# "(below main)".
UNCOUNTED_AT_START = {'__register_frame_info', '_start'}
# Run by ordinary starts as the first frame goes out, and by the slower run
# under callgrind later or not at all, as the window's first events come
# in another order there: main's check of the display, and the answer to
# the window's property notices. Page faults (`perf record -e page-faults
# -d`) showed them in the 64 KiB blocks after the first frame's code.
FIRST_EVENTS = {
    '_ZNSt17_Function_handlerIFbvEZ4mainEUlvE_E9_M_invokeERKSt9_Any_data',
    '_ZN8platform10X11Backend13ReadCardinalsEmmm',
    '_ZN8platform10X11Backend19RefuseUnaskedStatesERNS0_12WindowRecordERKSt6vectorImSaImEE',
    '_ZN8platform10X11Backend9ReadStateERKNS0_12WindowRecordERKSt6vectorImSaImEE',
}

ADDRESS = re.compile(r'^0x[0-9a-f]+$')
# objdump -d: "0000000000012340 <name>:" opens a function, "call 12345 <name>"
# (or "jmp", a tail call) names a callee.
FUNCTION_HEADER = re.compile(r'^[0-9a-f]+ <([^>]+)>:$')
ERROR_PATH = re.compile(r'__throw_|\.cold$|^_Unwind_|^__cxa_|^_ZSt9terminate')
CALL = re.compile(r'\s(?:call|jmp)\s+[0-9a-f]+ <([^>+]+)>$')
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


def defined_functions(program):
    """The program's function symbols by address, the first of each address."""
    by_address = {}
    listing = subprocess.run(['nm', '--defined-only', program], capture_output=True, text=True,
                             check=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in 'tTwW':
            by_address.setdefault(int(fields[0], 16), fields[2])
    return by_address


def named(by_address, functions):
    """Functions callgrind knew only by address (the C run-time's, such as
    frame_dummy) under their symbols' names, which the linker orders by."""
    result = set()
    for name in functions:
        if ADDRESS.match(name):
            name = by_address.get(int(name, 16))
        if name:
            result.add(name)
    return result


def with_callees(program, functions):
    """The functions and all they call, directly or not: their lambdas and
    the compiler's clones and helpers (local symbols) among them, from the
    program's disassembly. Error paths (throwing, the compiler's cold
    parts, the unwinder) are left where they are."""
    calls = {}
    current = None
    listing = subprocess.run(['objdump', '-d', '--no-show-raw-insn', program],
                             capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        header = FUNCTION_HEADER.match(line)
        if header:
            current = calls.setdefault(header.group(1), set())
        elif current is not None:
            call = CALL.search(line)
            if call and '@plt' not in call.group(1) and not ERROR_PATH.search(call.group(1)):
                current.add(call.group(1))
    result = set()
    pending = [f for f in functions if f in calls]
    while pending:
        function = pending.pop()
        if function not in result:
            result.add(function)
            pending.extend(calls.get(function, ()))
    return result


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
    by_address = defined_functions(program)
    first = named(by_address, first)
    later = named(by_address, later)
    first.update(UNCOUNTED_AT_START, with_callees(program, FIRST_EVENTS))
    order = sorted(first) + sorted(later - first)
    if not order:
        sys.exit(f'startup_order.py: no function of {program} in {", ".join(dumps)}')
    with open(order_path, 'w', encoding='utf-8') as out:
        out.write('\n'.join(order) + '\n')
    print(f'startup_order.py: {len(order)} functions written to {order_path}')


main()
