#!/usr/bin/python3
"""Private D-Bus buses with a mock systemd-logind and mock desktop services.

Runs under Debian's /usr/bin/python3 (dbus-python and python3-dbusmock).
Everything lives in one directory: the bus sockets, the daemons' logs and
state.json, which records every process started here so that `stop` can end
each one by its process id.

  mock_logind.py start --dir D [--session-bus [--accessibility]] [--without-logind]
                       [--session-id ID] [--no-session-by-pid]
      Starts a private system bus (and, with --session-bus, a private session
      bus) and the logind mock, then prints shell lines:
        export DBUS_SYSTEM_BUS_ADDRESS='unix:path=D/system_bus_socket'
        export DBUS_SESSION_BUS_ADDRESS='unix:path=D/session_bus_socket'
        export MOCK_LOGIND_PIDS='1234 1235'
      The logind mock holds the session ID (default c1) for the caller;
      GetSessionByPID answers with its object path, escaped as logind escapes
      it; with --no-session-by-pid it answers NoSessionForPID, as logind does
      for a process outside every session. With --accessibility, at-spi2's
      bus launcher serves org.a11y.Bus on the session bus, its accessibility
      bus (and registry) kept in D.
  mock_logind.py add-service --dir D NAME
      Starts one more mock: logind on the system bus, or on the session bus
      one of: screensaver, gnome, kde, ksmserver, xfce, lxqt.
  mock_logind.py refuse --dir D [--service NAME] [--error ERROR] METHOD
      Makes METHOD of the service (default logind) answer with a D-Bus error
      (default org.freedesktop.DBus.Error.AccessDenied).
  mock_logind.py delay --dir D [--service NAME] --seconds S METHOD
      Makes METHOD of the service (default logind) answer after S seconds,
      as a logind waiting for polkit does. The mock answers nothing else
      meanwhile; the call is recorded when it arrives.
  mock_logind.py pause --dir D [--service NAME]
  mock_logind.py resume --dir D [--service NAME]
      Stops the service's process (default logind) and continues it: while
      it is stopped the bus takes calls for it that nobody answers, as with
      a hung service.
  mock_logind.py calls --dir D [--service NAME]
      Prints the method calls the service received, one per line, arguments
      separated by spaces: "Reboot true", "LockSession c1", "Logout 1".
  mock_logind.py clear --dir D [--service NAME]
      Forgets the calls received so far.
  mock_logind.py stop --dir D
      Ends every process started in D by its process id.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import time

import dbus

LOGIND = 'logind'
STARTUP_TIMEOUT = 15.0
STOP_TIMEOUT = 5.0

# Every mock service: the bus it lives on, its name, object path, interface
# and methods (name, input signature, output signature).
SERVICES = {
    LOGIND: {
        'bus': 'system',
        'name': 'org.freedesktop.login1',
        'path': '/org/freedesktop/login1',
        'interface': 'org.freedesktop.login1.Manager',
        'methods': [('PowerOff', 'b', ''), ('Reboot', 'b', ''), ('Suspend', 'b', ''),
                    ('Hibernate', 'b', ''), ('LockSession', 's', ''),
                    ('TerminateSession', 's', ''), ('GetSessionByPID', 'u', 'o')],
    },
    'screensaver': {
        'bus': 'session',
        'name': 'org.freedesktop.ScreenSaver',
        'path': '/org/freedesktop/ScreenSaver',
        'interface': 'org.freedesktop.ScreenSaver',
        'methods': [('Lock', '', '')],
    },
    'gnome': {
        'bus': 'session',
        'name': 'org.gnome.SessionManager',
        'path': '/org/gnome/SessionManager',
        'interface': 'org.gnome.SessionManager',
        'methods': [('Logout', 'u', '')],
    },
    'kde': {
        'bus': 'session',
        'name': 'org.kde.Shutdown',
        'path': '/Shutdown',
        'interface': 'org.kde.Shutdown',
        'methods': [('logout', '', '')],
    },
    'ksmserver': {
        'bus': 'session',
        'name': 'org.kde.ksmserver',
        'path': '/KSMServer',
        'interface': 'org.kde.KSMServerInterface',
        'methods': [('logout', 'iii', '')],
    },
    'xfce': {
        'bus': 'session',
        'name': 'org.xfce.SessionManager',
        'path': '/org/xfce/SessionManager',
        'interface': 'org.xfce.Session.Manager',
        'methods': [('Logout', 'bb', '')],
    },
    'lxqt': {
        'bus': 'session',
        'name': 'org.lxqt.session',
        'path': '/LXQtSession',
        'interface': 'org.lxqt.session',
        'methods': [('logout', '', '')],
    },
}

MOCK_IFACE = 'org.freedesktop.DBus.Mock'

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""


def fail(message):
    sys.stderr.write(f'mock_logind: {message}\n')
    sys.exit(1)


def state_path(directory):
    return os.path.join(directory, 'state.json')


def load_state(directory):
    try:
        with open(state_path(directory), encoding='utf-8') as f:
            return json.load(f)
    except FileNotFoundError:
        return {'buses': {}, 'services': {}, 'logind': {}}


def save_state(directory, state):
    temporary = state_path(directory) + '.tmp'
    with open(temporary, 'w', encoding='utf-8') as f:
        json.dump(state, f, indent=1)
    os.replace(temporary, state_path(directory))


def bus_address(directory, kind):
    return f'unix:path={os.path.join(directory, kind + "_bus_socket")}'


def env_name(kind):
    return 'DBUS_SYSTEM_BUS_ADDRESS' if kind == 'system' else 'DBUS_SESSION_BUS_ADDRESS'


def all_pids(state):
    pids = [entry['pid'] for entry in state['services'].values()]
    pids += [entry['pid'] for entry in state['buses'].values()]
    return pids


def is_running(pid):
    """True while the process exists and is not a zombie awaiting its parent."""
    try:
        with open(f'/proc/{pid}/stat', encoding='utf-8') as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


def started_here(pid, directory):
    """Guards against a reused process id: ours all name the directory."""
    try:
        with open(f'/proc/{pid}/cmdline', 'rb') as f:
            return os.fsencode(os.path.abspath(directory)) in f.read()
    except (FileNotFoundError, ProcessLookupError):
        return False


def end_process(pid, directory):
    if not is_running(pid) or not started_here(pid, directory):
        return
    # A paused service would not act on the signal.
    os.kill(pid, signal.SIGCONT)
    os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + STOP_TIMEOUT
    while is_running(pid) and time.monotonic() < deadline:
        time.sleep(0.02)
    if is_running(pid):
        os.kill(pid, signal.SIGKILL)


def spawn(directory, argv, log_name, env=None):
    """Starts a process detached from the caller's terminal and pipes, so a
    shell's $(...) around this script does not wait for the daemons."""
    with open(os.path.join(directory, log_name), 'ab') as log:
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   env=env, start_new_session=True)
    # The daemons outlive this script; their exit status is not collected here.
    process.returncode = 0
    return process.pid


def wait_until(check, what, pid):
    deadline = time.monotonic() + STARTUP_TIMEOUT
    while time.monotonic() < deadline:
        if not is_running(pid):
            fail(f'{what} ended during start-up')
        try:
            if check():
                return
        except dbus.exceptions.DBusException:
            pass
        time.sleep(0.02)
    fail(f'{what} did not come up in time')


def connect(state, kind):
    if kind not in state['buses']:
        fail(f'no {kind} bus was started')
    return dbus.bus.BusConnection(state['buses'][kind]['address'])


def start_bus(directory, state, kind):
    socket = os.path.join(directory, kind + '_bus_socket')
    config = os.path.join(directory, kind + '_bus.conf')
    with open(config, 'w', encoding='utf-8') as f:
        f.write(BUS_CONFIG.format(kind=kind, socket=socket))
    pid = spawn(directory, ['dbus-daemon', f'--config-file={config}', '--nofork', '--nopidfile'],
                kind + '_bus.log')
    address = bus_address(directory, kind)
    state['buses'][kind] = {'address': address, 'pid': pid}
    save_state(directory, state)
    wait_until(lambda: dbus.bus.BusConnection(address) is not None, f'{kind} bus', pid)


A11Y_LAUNCHER = '/usr/libexec/at-spi-bus-launcher'


def start_accessibility(directory, state):
    """at-spi2's bus launcher on the session bus: it starts the accessibility
    bus itself, and that bus starts the registry when first asked."""
    if 'session' not in state['buses']:
        fail('--accessibility needs --session-bus')
    directory = os.path.abspath(directory)
    env = dict(os.environ)
    env['DBUS_SESSION_BUS_ADDRESS'] = state['buses']['session']['address']
    # The accessibility bus's socket goes into D, not the user's own
    # runtime directory; and no display gets its address as a property.
    env['XDG_RUNTIME_DIR'] = directory
    env.pop('DISPLAY', None)
    env.pop('AT_SPI_BUS_ADDRESS', None)
    # Named after D, so that `stop` knows the process as one of ours.
    with open(os.path.join(directory, 'a11y.log'), 'ab') as log:
        process = subprocess.Popen([os.path.join(directory, 'at-spi-bus-launcher'),
                                    '--launch-immediately'], executable=A11Y_LAUNCHER,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=env,
                                   start_new_session=True)
    process.returncode = 0
    state['services']['a11y'] = {'pid': process.pid}
    save_state(directory, state)
    bus = connect(state, 'session')
    wait_until(lambda: bus.name_has_owner('org.a11y.Bus'), 'the accessibility bus launcher',
               process.pid)


def escape_label(label):
    """Escapes one object path element as logind does for session ids."""
    if not label:
        return '_'
    out = ''
    for i, c in enumerate(label):
        if c.isascii() and (c.isalpha() or (i > 0 and c.isdigit())):
            out += c
        else:
            out += f'_{ord(c):02x}'
    return out


def configure_logind(mock, logind):
    session_id = logind.get('session_id', 'c1')
    mock.AddSession(session_id, 'seat0', dbus.UInt32(os.getuid()), 'user', True,
                    dbus_interface=MOCK_IFACE)
    if logind.get('session_by_pid', True):
        path = '/org/freedesktop/login1/session/' + escape_label(session_id)
        code = f'ret = dbus.ObjectPath({path!r})'
    else:
        code = ('raise dbus.exceptions.DBusException("PID does not belong to any known session",'
                ' name="org.freedesktop.login1.NoSessionForPID")')
    mock.AddMethod(SERVICES[LOGIND]['interface'], 'GetSessionByPID', 'u', 'o', code,
                   dbus_interface=MOCK_IFACE)
    # The set-up calls above are not the caller's requests.
    mock.ClearCalls(dbus_interface=MOCK_IFACE)


def add_service(directory, state, name):
    if name not in SERVICES:
        fail(f'unknown service {name}; known: {", ".join(SERVICES)}')
    if name in state['services'] and is_running(state['services'][name]['pid']):
        fail(f'{name} is already running')
    service = SERVICES[name]
    kind = service['bus']
    if kind not in state['buses']:
        fail(f'{name} needs the {kind} bus; start with --session-bus')
    env = dict(os.environ)
    env[env_name(kind)] = state['buses'][kind]['address']
    log = os.path.join(os.path.abspath(directory), name + '.calls.log')
    if name == LOGIND:
        argv = [sys.executable, '-m', 'dbusmock', '--system', '--template', 'logind', '-l', log]
    else:
        argv = [sys.executable, '-m', 'dbusmock', '--session', '-l', log, service['name'],
                service['path'], service['interface']]
    pid = spawn(directory, argv, name + '.log', env)
    state['services'][name] = {'pid': pid}
    save_state(directory, state)

    bus = connect(state, kind)
    wait_until(lambda: bus.name_has_owner(service['name']), name, pid)
    mock = bus.get_object(service['name'], service['path'])
    if name == LOGIND:
        configure_logind(mock, state['logind'])
    else:
        for method, in_sig, out_sig in service['methods']:
            mock.AddMethod(service['interface'], method, in_sig, out_sig, '',
                           dbus_interface=MOCK_IFACE)


def mock_object(state, name):
    if name not in SERVICES:
        fail(f'unknown service {name}')
    if name not in state['services']:
        fail(f'{name} was not started')
    service = SERVICES[name]
    return connect(state, service['bus']).get_object(service['name'], service['path'])


def format_value(value):
    if isinstance(value, dbus.Boolean):
        return 'true' if value else 'false'
    if isinstance(value, (list, tuple)):
        return '[' + ','.join(format_value(v) for v in value) + ']'
    return str(value)


def command_start(args):
    os.makedirs(args.dir, exist_ok=True)
    state = load_state(args.dir)
    if state['buses']:
        fail(f'{args.dir} already holds running buses; stop them first')
    state['logind'] = {'session_id': args.session_id,
                       'session_by_pid': not args.no_session_by_pid}
    try:
        start_bus(args.dir, state, 'system')
        if args.session_bus:
            start_bus(args.dir, state, 'session')
        if args.accessibility:
            start_accessibility(args.dir, state)
        if not args.without_logind:
            add_service(args.dir, state, LOGIND)
    except BaseException:
        # Leave nothing running behind a failed start.
        for pid in all_pids(load_state(args.dir)):
            end_process(pid, args.dir)
        raise
    for kind, bus in state['buses'].items():
        print(f"export {env_name(kind)}='{bus['address']}'")
    print(f"export MOCK_LOGIND_PIDS='{' '.join(str(p) for p in all_pids(state))}'")


def command_add_service(args):
    state = load_state(args.dir)
    add_service(args.dir, state, args.name)
    print(f"export MOCK_LOGIND_PIDS='{' '.join(str(p) for p in all_pids(state))}'")


def method_signatures(args):
    """The service args.service names, and the in and out signatures of its args.method."""
    service = SERVICES.get(args.service)
    if service is None:
        fail(f'unknown service {args.service}')
    signatures = {m[0]: m[1:] for m in service['methods']}
    if args.method not in signatures:
        fail(f'{args.service} has no method {args.method}')
    in_sig, out_sig = signatures[args.method]
    return service, in_sig, out_sig


def replace_method(args, service, in_sig, out_sig, code):
    """Gives args.method of the running mock `code` as its body."""
    state = load_state(args.dir)
    mock_object(state, args.service).AddMethod(service['interface'], args.method, in_sig, out_sig,
                                               code, dbus_interface=MOCK_IFACE)


def command_refuse(args):
    service, in_sig, out_sig = method_signatures(args)
    code = f'raise dbus.exceptions.DBusException("refused by the mock", name={args.error!r})'
    replace_method(args, service, in_sig, out_sig, code)


def command_delay(args):
    service, in_sig, out_sig = method_signatures(args)
    if out_sig:
        fail(f'{args.method} returns a value; only methods without one can be delayed')
    replace_method(args, service, in_sig, out_sig, f'time.sleep({float(args.seconds)!r})')


def service_pid(state, name, directory):
    if name not in state['services']:
        fail(f'{name} was not started')
    pid = state['services'][name]['pid']
    if not is_running(pid) or not started_here(pid, directory):
        fail(f'{name} is not running')
    return pid


def command_pause(args):
    os.kill(service_pid(load_state(args.dir), args.service, args.dir), signal.SIGSTOP)


def command_resume(args):
    os.kill(service_pid(load_state(args.dir), args.service, args.dir), signal.SIGCONT)


def command_calls(args):
    state = load_state(args.dir)
    for _, method, call_args in mock_object(state, args.service).GetCalls(
            dbus_interface=MOCK_IFACE):
        print(' '.join([str(method)] + [format_value(a) for a in call_args]))


def command_clear(args):
    mock_object(load_state(args.dir), args.service).ClearCalls(dbus_interface=MOCK_IFACE)


def command_stop(args):
    state = load_state(args.dir)
    for pid in all_pids(state):
        end_process(pid, args.dir)
    state['buses'] = {}
    state['services'] = {}
    if os.path.isdir(args.dir):
        save_state(args.dir, state)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest='command', required=True)

    start = commands.add_parser('start')
    start.add_argument('--session-bus', action='store_true')
    start.add_argument('--accessibility', action='store_true')
    start.add_argument('--without-logind', action='store_true')
    start.add_argument('--session-id', default='c1')
    start.add_argument('--no-session-by-pid', action='store_true')
    start.set_defaults(run=command_start)

    add = commands.add_parser('add-service')
    add.add_argument('name')
    add.set_defaults(run=command_add_service)

    refuse = commands.add_parser('refuse')
    refuse.add_argument('--service', default=LOGIND)
    refuse.add_argument('--error', default='org.freedesktop.DBus.Error.AccessDenied')
    refuse.add_argument('method')
    refuse.set_defaults(run=command_refuse)

    delay = commands.add_parser('delay')
    delay.add_argument('--service', default=LOGIND)
    delay.add_argument('--seconds', type=float, required=True)
    delay.add_argument('method')
    delay.set_defaults(run=command_delay)

    pause = commands.add_parser('pause')
    pause.add_argument('--service', default=LOGIND)
    pause.set_defaults(run=command_pause)

    resume = commands.add_parser('resume')
    resume.add_argument('--service', default=LOGIND)
    resume.set_defaults(run=command_resume)

    calls = commands.add_parser('calls')
    calls.add_argument('--service', default=LOGIND)
    calls.set_defaults(run=command_calls)

    clear = commands.add_parser('clear')
    clear.add_argument('--service', default=LOGIND)
    clear.set_defaults(run=command_clear)

    stop = commands.add_parser('stop')
    stop.set_defaults(run=command_stop)

    for sub in (start, add, refuse, delay, pause, resume, calls, clear, stop):
        sub.add_argument('--dir', required=True, help='directory for sockets, logs and state')

    args = parser.parse_args()
    args.run(args)


if __name__ == '__main__':
    main()
