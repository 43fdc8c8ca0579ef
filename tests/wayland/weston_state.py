#!/usr/bin/env python3
"""Reads weston's scene graph (weston-debug scene-graph on stdin) and prints what a check asks.

  weston_state.py outputs              "NAME X Y W H" of each output, in weston's order
  weston_state.py window TITLE         "key=value" lines of the top-level window of that title:
                                       layer (its position in the stack, hex), output (1 for
                                       weston's first), frame "X Y W H", order (0 for the
                                       topmost view of all), and shell (an xdg_toplevel's)
  weston_state.py above UPPER LOWER    status 0 if the first window is stacked above the second

A window that is not there is status 1. The layers come topmost first, and so do the views
within a layer: the order of views from the top is what a person sees.
"""
import re
import sys

LAYER = re.compile(r"^Layer \d+ \(pos (0x[0-9a-f]+)\):")
VIEW = re.compile(r"^\tView \d+ \(role ([^,]*), (.*)\):$")
TITLE = re.compile(r", top-level window '(.*)' of ")
POSITION = re.compile(r"^\t\tposition: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
VIEW_OUTPUTS = re.compile(r"^\t\toutputs: .*?\d+ \(([^)]*)\) \(primary\)")
OUTPUT = re.compile(r"^Output \d+ \((.*)\):")
OUTPUT_POSITION = re.compile(r"^\tposition: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")


def read(lines):
    outputs, views = [], []
    layer = output = view = None
    for line in lines:
        line = line.rstrip("\n")
        if m := OUTPUT.match(line):
            output = [m.group(1)]
            outputs.append(output)
        elif (m := OUTPUT_POSITION.match(line)) and output is not None and len(output) == 1:
            x1, y1, x2, y2 = map(int, m.groups())
            output += [x1, y1, x2 - x1, y2 - y1]
        elif m := LAYER.match(line):
            layer, output = m.group(1), None
        elif m := VIEW.match(line):
            title = TITLE.search(m.group(2))
            view = {"role": m.group(1), "title": title and title.group(1), "layer": layer,
                    "order": len(views)}
            views.append(view)
        elif view is not None and (m := POSITION.match(line)):
            x1, y1, x2, y2 = map(int, m.groups())
            view["frame"] = f"{x1} {y1} {x2 - x1} {y2 - y1}"
        elif view is not None and (m := VIEW_OUTPUTS.match(line)):
            view["output"] = m.group(1)
    if not outputs:
        sys.exit("weston_state.py: the input is not weston's scene graph")
    return outputs, views


def toplevel(views, title):
    for view in views:
        if view["role"] == "xdg_toplevel" and view["title"] == title:
            return view
    return None


def main(argv):
    outputs, views = read(sys.stdin)
    command = argv[1]
    if command == "outputs":
        for output in outputs:
            print(*output)
        return 0
    if command == "window":
        view = toplevel(views, argv[2])
        if not view:
            return 1
        names = [output[0] for output in outputs]
        number = names.index(view["output"]) + 1 if view.get("output") in names else ""
        print(f"layer={view['layer']}\noutput={number}\nframe={view.get('frame', '')}"
              f"\norder={view['order']}\nshell=xdg_shell")
        return 0
    if command == "above":
        upper, lower = toplevel(views, argv[2]), toplevel(views, argv[3])
        return 0 if upper and lower and upper["order"] < lower["order"] else 1
    sys.exit(f"weston_state.py: unknown command {command}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
