#!/usr/bin/env python3
"""Reads what swaymsg prints (-t get_tree, get_seats, get_outputs) from stdin.

  sway_state.py window TITLE [floating]
                               the first window of that title (floating only, if asked), as
                               KEY=VALUE lines; exit 1 if none
  sway_state.py focused        the title of the window with the keyboard focus; exit 1 if none
  sway_state.py seat           the capabilities of seat0: "pointer keyboard" as it has them
  sway_state.py output NAME    the output's rectangle "X Y W H"; exit 1 if there is no such output
  sway_state.py focused-output the name of the output that has the focus
"""
import json
import sys


def windows(node, output=None, workspace=None):
    if node.get("type") == "output":
        output = node["name"]
    if node.get("type") == "workspace":
        workspace = node["name"]
    if node.get("shell") or node.get("window") is not None:
        yield node, output, workspace
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from windows(child, output, workspace)


def rect(r):
    return f"{r['x']} {r['y']} {r['width']} {r['height']}"


def main(argv):
    state = json.load(sys.stdin)
    if argv[1] == "window":
        for node, output, workspace in windows(state):
            if node.get("name") != argv[2]:
                continue
            if argv[3:] == ["floating"] and node["type"] != "floating_con":
                continue
            deco = node["deco_rect"]["height"] if node["type"] == "floating_con" else 0
            content = node["window_rect"]
            print(f"output={output}")
            print(f"workspace={workspace}")
            print(f"rect={rect(node['rect'])}")
            # Where the program's own pixels start, and the middle of sway's title bar.
            print(f"client={node['rect']['x'] + content['x']} {node['rect']['y'] + content['y']}"
                  f" {content['width']} {content['height']}")
            # The whole frame sway draws: the title bar above the rectangle, the borders in it.
            print(f"frame={node['rect']['x']} {node['rect']['y'] - deco} {node['rect']['width']}"
                  f" {node['rect']['height'] + deco}")
            print(f"title_bar={node['rect']['x'] + node['rect']['width'] // 2}"
                  f" {node['rect']['y'] - deco // 2}")
            print(f"floating={int(node['type'] == 'floating_con')}")
            print(f"fullscreen={node['fullscreen_mode']}")
            print(f"focused={int(node['focused'])}")
            print(f"urgent={int(node['urgent'])}")
            print(f"shell={node.get('shell', 'xwayland')}")
            print(f"pid={node.get('pid')}")
            return 0
        return 1
    if argv[1] == "focused":
        for node, _, _ in windows(state):
            if node["focused"]:
                print(node.get("name"))
                return 0
        return 1
    if argv[1] == "seat":
        seat = next(s for s in state if s["name"] == "seat0")
        kinds = {d["type"] for d in seat["devices"]}
        print(" ".join(k for k in ("pointer", "keyboard") if k in kinds))
        return 0
    if argv[1] == "output":
        for output in state:
            if output["name"] == argv[2] and output.get("active", True):
                print(rect(output["rect"]))
                return 0
        return 1
    if argv[1] == "focused-output":
        for output in state:
            if output.get("focused"):
                print(output["name"])
                return 0
        return 1
    sys.exit(f"sway_state.py: unknown command {argv[1]}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
