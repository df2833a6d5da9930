#!/usr/bin/python3
"""Asks a window's accessible objects for their role after the window is gone.

  withdrawn_probe.py APP_NAME GO_FILE

On the accessibility bus of AT_SPI_BUS_ADDRESS, waits (up to 20 seconds)
for the registry to list an application named APP_NAME, prints
"found|CHILDREN" (its frame count) and its first frame's first item path,
then waits for GO_FILE to appear (the test destroys the window meanwhile)
and asks that item and the root again, printing
"item|ERROR NAME" (or "item|ROLE" should it still answer) and "root|CHILDREN".
"""

import os
import sys
import time

import dbus

ACCESSIBLE = 'org.a11y.atspi.Accessible'
PROPERTIES = 'org.freedesktop.DBus.Properties'


def out(*fields):
    print('|'.join(str(f) for f in fields), flush=True)


def child_count(bus, name, path):
    return int(bus.get_object(name, path).Get(ACCESSIBLE, 'ChildCount', dbus_interface=PROPERTIES))


def main():
    bus = dbus.bus.BusConnection(os.environ['AT_SPI_BUS_ADDRESS'])
    registry = bus.get_object('org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root')
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        for name, path in registry.GetChildren(dbus_interface=ACCESSIBLE):
            app = bus.get_object(name, path)
            if str(app.Get(ACCESSIBLE, 'Name', dbus_interface=PROPERTIES)) != sys.argv[1]:
                continue
            frame = app.GetChildAtIndex(0, dbus_interface=ACCESSIBLE)
            item = bus.get_object(*frame).GetChildAtIndex(0, dbus_interface=ACCESSIBLE)
            out('found', child_count(bus, name, path), item[1])
            while not os.path.exists(sys.argv[2]):
                time.sleep(0.02)
            try:
                out('item', int(bus.get_object(*item).GetRole(dbus_interface=ACCESSIBLE)))
            except dbus.exceptions.DBusException as error:
                out('item', error.get_dbus_name())
            out('root', child_count(bus, name, path))
            return 0
        time.sleep(0.05)
    out('missing', sys.argv[1])
    return 1


if __name__ == '__main__':
    sys.exit(main())
