#!/usr/bin/env python3
"""A stand-in NetworkManager on the bus named by DBUS_SYSTEM_BUS_ADDRESS (a private bus of the test).

  network_manager_standin.py serve STATE   owns org.freedesktop.NetworkManager, publishes STATE (an NMState
                                           number: 20 disconnected, 70 connected global) and prints "ready"
  network_manager_standin.py set STATE     tells the running stand-in to change to STATE and announce it

The manager object carries the properties a network monitor reads (State, Connectivity, PrimaryConnection,
Metered, NetworkingEnabled); a change goes out as PropertiesChanged on org.freedesktop.DBus.Properties and on
the manager's own interface, and as StateChanged."""
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.NetworkManager"
PATH = "/org/freedesktop/NetworkManager"
IFACE = "org.freedesktop.NetworkManager"
CONTROL = "org.ordella.test.NetworkControl"

XML = """
<node>
  <interface name="org.freedesktop.NetworkManager">
    <property name="State" type="u" access="read"/>
    <property name="Connectivity" type="u" access="read"/>
    <property name="PrimaryConnection" type="o" access="read"/>
    <property name="Metered" type="u" access="read"/>
    <property name="NetworkingEnabled" type="b" access="read"/>
    <property name="Version" type="s" access="read"/>
    <method name="state"><arg name="state" type="u" direction="out"/></method>
    <method name="CheckConnectivity"><arg name="connectivity" type="u" direction="out"/></method>
    <signal name="StateChanged"><arg name="state" type="u"/></signal>
    <signal name="PropertiesChanged"><arg name="properties" type="a{sv}"/></signal>
  </interface>
  <interface name="org.ordella.test.NetworkControl">
    <method name="SetState"><arg name="state" type="u" direction="in"/></method>
  </interface>
</node>
"""

CONNECTED_GLOBAL = 70


def connectivity(state):
    # NMConnectivityState: 4 full, 1 none.
    return 4 if state == CONNECTED_GLOBAL else 1


class Manager:
    def __init__(self, bus, state):
        self.bus = bus
        self.state = state

    def properties(self):
        return {
            "State": GLib.Variant("u", self.state),
            "Connectivity": GLib.Variant("u", connectivity(self.state)),
            "PrimaryConnection": GLib.Variant("o", "/"),
            "Metered": GLib.Variant("u", 4),  # NM_METERED_GUESS_NO
            "NetworkingEnabled": GLib.Variant("b", True),
            "Version": GLib.Variant("s", "1.42.0"),
        }

    def get_property(self, conn, sender, path, iface, name):
        return self.properties()[name]

    def call(self, conn, sender, path, iface, method, params, invocation):
        if iface == CONTROL and method == "SetState":
            self.change(params.unpack()[0])
            invocation.return_value(None)
        elif method == "state":
            invocation.return_value(GLib.Variant("(u)", (self.state,)))
        elif method == "CheckConnectivity":
            invocation.return_value(GLib.Variant("(u)", (connectivity(self.state),)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def change(self, state):
        self.state = state
        props = self.properties()
        changed = {k: props[k] for k in ("State", "Connectivity")}
        self.bus.emit_signal(None, PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                             GLib.Variant("(sa{sv}as)", (IFACE, changed, [])))
        self.bus.emit_signal(None, PATH, IFACE, "PropertiesChanged", GLib.Variant("(a{sv})", (changed,)))
        self.bus.emit_signal(None, PATH, IFACE, "StateChanged", GLib.Variant("(u)", (state,)))
        self.bus.flush_sync(None)


def serve(state):
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    manager = Manager(bus, state)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for info in node.interfaces:
        bus.register_object(PATH, info, manager.call, manager.get_property, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, acquired, lambda *_: loop.quit())
    loop.run()


def set_state(state):
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    bus.call_sync(NAME, PATH, CONTROL, "SetState", GLib.Variant("(u)", (state,)), None,
                  Gio.DBusCallFlags.NONE, 5000, None)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("serve", "set"):
        sys.exit(__doc__)
    (serve if sys.argv[1] == "serve" else set_state)(int(sys.argv[2]))
