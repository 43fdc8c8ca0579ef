#!/usr/bin/env python3
"""What weston shows, from its scene graph (weston-debug scene-graph, which weston --debug
allows), read afresh for each request of a whole session (state_server.py). The commands:

  outputs              "NAME X Y W H" of each output, in weston's order
  window TITLE         "key=value" lines of the top-level window of that title: layer (its
                       position in the stack, hex), output (1 for weston's first), frame
                       "X Y W H", order (0 for the topmost view of all), and shell (an
                       xdg_toplevel's)
  above UPPER LOWER    succeeds if the first window is stacked above the second

A window that is not there fails the request. The layers come topmost first, and so do the views
within a layer: the order of views from the top is what a person sees.
"""
import re
import subprocess

from state_server import Failed, serve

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
        raise Failed("weston-debug printed no scene graph: " + "".join(lines)[-300:])
    return outputs, views


def toplevel(views, title):
    for view in views:
        if view["role"] == "xdg_toplevel" and view["title"] == title:
            return view
    return None


def scene_graph():
    done = subprocess.run(["weston-debug", "scene-graph"], capture_output=True, text=True,
                          timeout=10, check=False)
    return (done.stdout + done.stderr).splitlines(keepends=True)


def answer(command, args):
    """The answer's lines; raises Failed where a window is not there."""
    outputs, views = read(scene_graph())
    if command == "outputs":
        return [" ".join(map(str, output)) for output in outputs]
    if command == "window":
        view = toplevel(views, args[0])
        if not view:
            raise Failed()
        names = [output[0] for output in outputs]
        number = names.index(view["output"]) + 1 if view.get("output") in names else ""
        return [f"layer={view['layer']}", f"output={number}", f"frame={view.get('frame', '')}",
                f"order={view['order']}", "shell=xdg_shell"]
    if command == "above":
        upper, lower = toplevel(views, args[0]), toplevel(views, args[1])
        if not (upper and lower and upper["order"] < lower["order"]):
            raise Failed()
        return []
    raise Failed(f"weston_state.py: unknown command {command}")


if __name__ == "__main__":
    serve(answer, errors=(subprocess.SubprocessError,))
