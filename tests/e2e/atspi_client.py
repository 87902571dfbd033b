"""What a screen reader sees of an application, through AT-SPI (pyatspi), as JSON on stdout.

    atspi_client.py tree NAME     the accessible tree of the application NAME, once
    atspi_client.py events NAME   then every event of it, one JSON object a line, until killed

Run with the session bus whose AT-SPI bus the application uses (DBUS_SESSION_BUS_ADDRESS).
"""

import json
import sys
import time

import pyatspi


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def states(node):
    return sorted(pyatspi.stateToString(s) for s in node.getState().getStates())


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def describe(node, depth=0):
    entry = {
        "role": node.getRoleName(),
        "name": node.name,
        "description": node.description,
        "states": states(node),
        "actions": actions(node),
        "children": [],
    }
    try:
        entry["value"] = node.queryValue().currentValue
    except NotImplementedError:
        pass
    if depth < 12:
        entry["children"] = [describe(child, depth + 1) for child in node if child is not None]
    return entry


def print_tree(name):
    app = application(name)
    print(json.dumps(describe(app) if app is not None else None))


def print_events(name):
    def on_event(event):
        source = event.source
        try:
            app = source.getApplication().name if source is not None else ""
            if app != name:
                return
            record = {"type": str(event.type), "role": source.getRoleName(), "name": source.name,
                      "detail1": event.detail1, "any_data": str(event.any_data),
                      "time": time.monotonic()}
        except Exception:  # the object may be gone by now
            return
        print(json.dumps(record), flush=True)

    for kind in ("object:property-change:accessible-name", "object:property-change:accessible-value",
                 "object:property-change:accessible-description", "object:state-changed", "focus:"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    print(json.dumps({"type": "listening"}), flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    {"tree": print_tree, "events": print_events}[sys.argv[1]](sys.argv[2])
