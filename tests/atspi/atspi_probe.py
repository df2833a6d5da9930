#!/usr/bin/python3
"""Reads one application's accessible tree as a screen reader does (pyatspi).

  atspi_probe.py APP_NAME [ACT_ON]

Waits (up to 20 seconds) for an application named APP_NAME on the
accessibility bus, then prints one line per object, fields separated by '|':
  app|NAME|ROLE
  frame|NAME|ROLE|X,Y,W,H|STATES|CHILDREN
  item|INDEX|NAME|ROLE|X,Y,W,H|STATES|ACTIONS|KEY
(extents in screen coordinates; STATES the names of the states it has,
comma separated; ACTIONS the action names). With ACT_ON, does action 0 of
the item of that name and prints "acted|RESULT". Then listens for focus
events, prints "listening" and, for each event that arrives within
10 seconds, "event|TYPE|SOURCE NAME|DETAIL1"; it ends after a focus event
and a focused state change for one source, or at the time limit.
Lines are flushed one by one, for the test that reads them while it runs.
"""

import sys
import time

import pyatspi
from gi.repository import GLib

STATES = [
    ('active', pyatspi.STATE_ACTIVE),
    ('enabled', pyatspi.STATE_ENABLED),
    ('focusable', pyatspi.STATE_FOCUSABLE),
    ('focused', pyatspi.STATE_FOCUSED),
    ('sensitive', pyatspi.STATE_SENSITIVE),
    ('showing', pyatspi.STATE_SHOWING),
    ('visible', pyatspi.STATE_VISIBLE),
]


def out(*fields):
    print('|'.join(str(f) for f in fields), flush=True)


def find_application(name, seconds):
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        # Applications that joined since the last look arrive as signals.
        while context.iteration(False):
            pass
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clearCache()
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.05)
    return None


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return f'{box.x},{box.y},{box.width},{box.height}'


def states(accessible):
    held = accessible.getState()
    return ','.join(name for name, state in STATES if held.contains(state))


def main():
    name = sys.argv[1]
    act_on = sys.argv[2] if len(sys.argv) > 2 else None
    app = find_application(name, 20)
    if app is None:
        out('missing', name)
        return 1
    out('app', app.name, app.getRoleName())
    to_act = None
    for frame in app:
        out('frame', frame.name, frame.getRoleName(), extents(frame), states(frame),
            frame.childCount)
        for index, item in enumerate(frame):
            action = item.queryAction()
            names = ','.join(action.getName(i) for i in range(action.nActions))
            key = action.getKeyBinding(0) if action.nActions > 0 else ''
            out('item', index, item.name, item.getRoleName(), extents(item), states(item),
                names, key)
            if item.name == act_on:
                to_act = action
    if act_on is not None:
        out('acted', to_act is not None and bool(to_act.doAction(0)))

    loop = GLib.MainLoop()
    seen = {}

    def on_event(event):
        source = event.source.name if event.source is not None else ''
        out('event', event.type, source, event.detail1)
        kinds = seen.setdefault(source, set())
        if event.type.startswith('focus'):
            kinds.add('focus')
        elif event.detail1 == 1:
            kinds.add('state')
        if kinds == {'focus', 'state'}:
            loop.quit()

    pyatspi.Registry.registerEventListener(on_event, 'focus:', 'object:state-changed:focused')
    out('listening')
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
