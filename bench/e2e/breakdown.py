"""Where the program's start-up goes: run by breakdown.sh (which starts the
X server and the buses), never alone.

    breakdown.py QUELLON BARE_XLIB RUNS WORK_DIR

Each run starts the program with QUELLON_STARTUP_MARKS set, waits for its
first image to be put, reads its memory and ends it; the marks are on
CLOCK_MONOTONIC, the clock read here just before the program is spawned."""

import collections
import os
import re
import signal
import statistics
import subprocess
import sys
import time

quellon, bare_xlib, runs, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
FIRST_FRAME = 'image_put'


def now_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def wait_for_mark(path, mark, process, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if process.poll() is not None:
            return False
        try:
            with open(path, encoding='ascii') as f:
                if any(line.split(' ')[0] == mark for line in f):
                    return True
        except FileNotFoundError:
            pass
        time.sleep(0.0002)
    return False


def read_marks(path, start_ns):
    marks = {}
    with open(path, encoding='ascii') as f:
        for line in f:
            name, ns = line.split()
            marks.setdefault(name, (int(ns) - start_ns) / 1e6)
    return marks


def end(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def smaps_groups(pid, binary):
    """Rss in KiB per kind of mapping, from /proc/PID/smaps."""
    groups = collections.Counter()
    name = None
    size = 0
    with open(f'/proc/{pid}/smaps', encoding='utf-8', errors='replace') as f:
        for line in f:
            header = re.match(r'^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$', line)
            if header:
                name = header.group(1).strip()
                continue
            if line.startswith('Size:'):
                size = int(line.split()[1])
            elif line.startswith('Rss:'):
                rss = int(line.split()[1])
                if name == os.path.realpath(binary):
                    key = 'the binary'
                elif '.so' in os.path.basename(name):
                    key = os.path.basename(name)
                elif name == '[heap]':
                    key = '[heap] (holds the start-up heap)'
                elif name == '[stack]':
                    key = 'main stack'
                elif name.startswith('/SYSV') or name.startswith('/dev/shm'):
                    key = 'shm images'
                elif name in ('[vdso]', '[vvar]', '[vsyscall]', '[vvar_vclock]'):
                    key = 'vdso/vvar'
                elif name == '':
                    # Threads' stacks are 8 MiB mappings (plus a guard page).
                    key = 'thread stacks' if size >= 8 * 1024 - 4 else 'anonymous'
                else:
                    key = name
                groups[key] += rss
    with open(f'/proc/{pid}/status', encoding='ascii') as f:
        for line in f:
            if line.startswith('VmHWM:'):
                groups['= VmHWM (peak)'] = int(line.split()[1])
    return groups


def spawn(argv, marks_path=None, extra_env=None):
    if marks_path and os.path.exists(marks_path):
        os.remove(marks_path)
    env = dict(os.environ)
    env.pop('QUELLON_STARTUP_MARKS', None)
    if marks_path:
        env['QUELLON_STARTUP_MARKS'] = marks_path
    env.update(extra_env or {})
    start = now_ns()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE
                               if extra_env else subprocess.DEVNULL, close_fds=True)
    return start, process


def print_stage_table(title, samples, final):
    print(f'\n{title} (medians of {len(samples)} runs, ms from just before spawn)')
    names = []
    for marks in samples:
        for name in sorted(marks, key=marks.get):
            if name not in names:
                names.append(name)
    # Order by median time of arrival.
    medians = {n: statistics.median(m[n] for m in samples if n in m) for n in names}
    names.sort(key=medians.get)
    total = statistics.median(m[final] for m in samples if final in m)
    previous = 0.0
    print(f'  {"stage (ends at mark)":<22} {"at ms":>7} {"stage ms":>9} {"share":>7}')
    for name in names:
        at = medians[name]
        stage = at - previous
        print(f'  {name:<22} {at:7.3f} {stage:9.3f} {100 * stage / total:6.1f} %')
        previous = at
    return medians


# --- 0. what spawning costs here: to the end of a program that does nothing ---
spawned = []
for _ in range(runs):
    start, process = spawn(['/bin/true'])
    process.wait()
    spawned.append((now_ns() - start) / 1e6)
print(f'Spawn to exit of /bin/true from here: median {statistics.median(spawned):.3f} ms '
      '(the floor of the stage before "main")')

# --- 1. the stages of the first frame and of /LOCK ---
frames = []
memory = []
for i in range(runs):
    path = f'{work}/marks-{i}'
    start, process = spawn([quellon], path)
    if not wait_for_mark(path, FIRST_FRAME, process):
        end(process)
        sys.exit(f'breakdown: run {i}: no first frame')
    if i == runs - 1:
        memory = smaps_groups(process.pid, quellon)
    end(process)
    frames.append(read_marks(path, start))
frame = print_stage_table('First frame on X11', frames, FIRST_FRAME)
print('  marks: main = main entered (CLOCK_MONOTONIC after the one getenv); the stage before it '
      'is spawn, execve, dynamic loading, relocation and static constructors')

locks = []
for i in range(runs):
    path = f'{work}/lock-{i}'
    start, process = spawn([quellon, '/LOCK'], path)
    process.wait()  # blocks in waitpid: a timeout would poll, late by up to 50 ms
    end_ns = now_ns()
    marks = read_marks(path, start)
    marks['exited'] = (end_ns - start) / 1e6
    locks.append(marks)
print_stage_table('/LOCK', locks, 'exited')

# --- 2. dynamic loading ---
print('\nDynamic loading (LD_DEBUG=statistics, one run each)')
for label, argv in (('quellon', [quellon]), ('bare_xlib', [bare_xlib])):
    _, process = spawn(argv, extra_env={'LD_DEBUG': 'statistics'})
    time.sleep(0.4)
    end(process)
    text = process.stderr.read().decode(errors='replace')
    for line in text.splitlines():
        line = re.sub(r'^\s*\d+:\s*', '', line).strip()
        if re.search(r'total startup time|time needed for relocation|number of relocations'
                     r'|relocations from cache|objects loaded', line):
            print(f'  {label:<10} {line}')
for label, path in (('quellon', quellon), ('bare_xlib', bare_xlib)):
    needed = subprocess.run(['readelf', '-d', path], capture_output=True, text=True).stdout
    names = re.findall(r'\(NEEDED\)\s+Shared library: \[(.*?)\]', needed)
    print(f'  {label:<10} DT_NEEDED ({len(names)}): {" ".join(names)}')

# --- 3. system calls: X round trips and D-Bus waits ---


def strace_run(argv, marks_path, mark, out, kill_after=None):
    env = dict(os.environ, QUELLON_STARTUP_MARKS=marks_path)
    process = subprocess.Popen(
        ['strace', '-f', '-tt', '-T', '-yy', '-o', out, '-e',
         'trace=connect,poll,ppoll,recvmsg,recvfrom,read,write,writev,sendmsg,sendto'] + argv,
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if mark:
        wait_for_mark(marks_path, mark, process, timeout=20)
        time.sleep(0.05)
        end(process)
    elif kill_after:
        time.sleep(kill_after)
        end(process)
    else:
        process.wait(timeout=30)
    with open(out, encoding='utf-8', errors='replace') as f:
        lines = f.read().splitlines()
    # Up to the mark's own write.
    cut = len(lines)
    if mark:
        for n, line in enumerate(lines):
            if re.search(r'write\(\d+<[^>]*marks[^>]*>, "' + mark + ' ', line):
                cut = n
                break
    return lines[:cut]


def waited(line):
    m = re.search(r'<(\d+\.\d+)>$', line)
    return float(m.group(1)) * 1000 if m else 0.0


def socket_fds(lines, pattern):
    """The descriptors connected to a path matching `pattern`."""
    fds = set()
    for line in lines:
        m = re.search(r'connect\((\d+)<.*sun_path=@?"([^"]*)"', line)
        if m and re.search(pattern, m.group(2)):
            fds.add(m.group(1))
    return '(?:' + '|'.join(sorted(fds) or ['none']) + ')'


def socket_summary(lines, socket_pattern, label):
    fd_re = socket_fds(lines, socket_pattern) + '<'
    sends = [l for l in lines if re.search(r'(writev|sendmsg|sendto|write)\(' + fd_re, l)]
    reads = [l for l in lines if re.search(r'(recvmsg|recvfrom|read)\(' + fd_re, l)
             and '= -1 EAGAIN' not in l]
    polls = [l for l in lines if re.search(r'p?poll\(\[\{fd=' + fd_re, l)]
    blocking = [l for l in polls if waited(l) > 0.0]
    print(f'  {label}: {len(sends)} writes, {len(reads)} reads that got data, '
          f'{len(polls)} polls on the socket, waiting {sum(waited(l) for l in polls):.3f} ms '
          '(under strace)')
    return sends, reads, polls


print('\nX requests before the first frame (strace -f -T, one run; times inflated by strace)')
xlines = strace_run([quellon], f'{work}/strace-marks', FIRST_FRAME, f'{work}/strace-x')
sends, reads, polls = socket_summary(xlines, r'X11-unix', 'X socket')
# Xlib flushes and then blocks for each reply it needs: a synchronous round trip is a
# write followed by a wait for a read, with no other write in between.


def round_trips(lines):
    fd_re = socket_fds(lines, r'X11-unix') + '<'
    trips = 0
    pending_write = False
    for line in lines:
        if re.search(r'(writev|sendmsg|write)\(' + fd_re, line):
            pending_write = True
        elif re.search(r'(recvmsg|read)\(' + fd_re, line) and '= -1 EAGAIN' not in line:
            if pending_write:
                trips += 1
            pending_write = False
    return trips


print(f'  quellon: synchronous round trips (a write, then a read of the answer): '
      f'{round_trips(xlines)}')
blines = strace_run([bare_xlib], f'{work}/strace-bare-marks', None, f'{work}/strace-bare', 0.5)
socket_summary(blines, r'X11-unix', 'bare_xlib X socket (to its end)')
print(f'  bare_xlib: synchronous round trips: {round_trips(blines)}')
print('\n/LOCK on the buses (strace -f -T, one run)')
llines = strace_run([quellon, '/LOCK'], f'{work}/strace-lock-marks', None, f'{work}/strace-lock')
bus_fd = socket_fds(llines, r'bus|dbus') + '<'
socket_summary(llines, r'bus|dbus', 'bus sockets')
for line in llines:
    m = re.match(r'\s*(\d+)\s+(\S+)\s+(connect|sendmsg|recvmsg|ppoll)\(\[?\{?(?:fd=)?' + bus_fd,
                 line)
    if m and 'EAGAIN' not in line:
        size = re.search(r'= (\d+)', line.split(')')[-1] if ')' in line else '')
        print(f'    {m.group(1)} {m.group(2)} {m.group(3):<8} wait {waited(line):7.3f} ms'
              f'{"  " + size.group(1) + " bytes" if size and m.group(3) != "ppoll" else ""}')

# --- 4. memory at the first frame ---
print('\nMemory at the first frame (Rss KiB per mapping, /proc/PID/smaps)')
_, process = spawn([bare_xlib])
time.sleep(0.5)
bare_memory = smaps_groups(process.pid, bare_xlib)
end(process)
keys = sorted(set(memory) | set(bare_memory), key=lambda k: -(memory.get(k, 0)))
print(f'  {"mapping":<40} {"quellon":>8} {"bare_xlib":>10}')
for key in keys:
    if key.startswith('='):
        continue
    print(f'  {key:<40} {memory.get(key, 0):8d} {bare_memory.get(key, 0):10d}')
print(f'  {"sum of Rss":<40} {sum(v for k, v in memory.items() if not k.startswith("=")):8d} '
      f'{sum(v for k, v in bare_memory.items() if not k.startswith("=")):10d}')
print(f'  {"VmHWM (peak)":<40} {memory.get("= VmHWM (peak)", 0):8d} '
      f'{bare_memory.get("= VmHWM (peak)", 0):10d}')
