#!/usr/bin/env python3
"""What sway shows, asked over its IPC socket ($SWAYSOCK), for a whole session (state_server.py).
Each command names what it reads, as swaymsg -t would, then what it asks of it:

  get_tree window TITLE [floating]
                               the first window of that title (floating only, if asked), as
                               KEY=VALUE lines; fails if there is none
  get_tree focused             the title of the window with the keyboard focus; fails if none
  get_seats seat               the capabilities of seat0: "pointer keyboard" as it has them
  get_outputs output NAME      the output's rectangle "X Y W H"; fails if there is no such output
  get_outputs focused-output   the name of the output that has the focus
"""
import json
import os
import socket
import struct

from state_server import Failed, serve

# The message types of sway's IPC (sway-ipc(7)) that the commands read.
MESSAGE_TYPES = {"get_outputs": 3, "get_tree": 4, "get_seats": 101}
MAGIC = b"i3-ipc"


class Sway:
    """One connection to sway's IPC socket, made again after a failure (sway may be gone)."""

    def __init__(self):
        self.connection = None

    def ask(self, kind):
        if kind not in MESSAGE_TYPES:
            raise Failed(f"sway_state.py: cannot read {kind}")
        try:
            if self.connection is None:
                self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.connection.settimeout(10)
                self.connection.connect(os.environ["SWAYSOCK"])
            self.connection.sendall(MAGIC + struct.pack("=II", 0, MESSAGE_TYPES[kind]))
            _, length, _ = struct.unpack("=6sII", self.receive(len(MAGIC) + 8))
            return json.loads(self.receive(length))
        except OSError:
            if self.connection is not None:
                self.connection.close()
            self.connection = None
            raise

    def receive(self, size):
        data = b""
        while len(data) < size:
            chunk = self.connection.recv(size - len(data))
            if not chunk:
                raise ConnectionError("sway closed its IPC socket")
            data += chunk
        return data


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


def answer(sway, kind, args):
    """The answer's lines; raises Failed where what was asked for is not there."""
    state = sway.ask(kind)
    query = args[0]
    if query == "window":
        for node, output, workspace in windows(state):
            if node.get("name") != args[1]:
                continue
            if args[2:] == ["floating"] and node["type"] != "floating_con":
                continue
            deco = node["deco_rect"]["height"] if node["type"] == "floating_con" else 0
            box = node["rect"]
            content = node["window_rect"]
            return [
                f"output={output}",
                f"workspace={workspace}",
                f"rect={rect(box)}",
                # Where the program's own pixels start, and the middle of sway's title bar.
                f"client={box['x'] + content['x']} {box['y'] + content['y']}"
                f" {content['width']} {content['height']}",
                # The whole frame sway draws: the title bar above the rectangle, the borders in it.
                f"frame={box['x']} {box['y'] - deco} {box['width']} {box['height'] + deco}",
                f"title_bar={box['x'] + box['width'] // 2} {box['y'] - deco // 2}",
                f"floating={int(node['type'] == 'floating_con')}",
                f"fullscreen={node['fullscreen_mode']}",
                f"focused={int(node['focused'])}",
                f"urgent={int(node['urgent'])}",
                f"shell={node.get('shell', 'xwayland')}",
                f"pid={node.get('pid')}",
            ]
        raise Failed()
    if query == "focused":
        return [next(node.get("name") for node, _, _ in windows(state) if node["focused"])]
    if query == "seat":
        seat = next(s for s in state if s["name"] == "seat0")
        kinds = {d["type"] for d in seat["devices"]}
        return [" ".join(k for k in ("pointer", "keyboard") if k in kinds)]
    if query == "output":
        return [next(rect(o["rect"]) for o in state if o["name"] == args[1] and o.get("active", True))]
    if query == "focused-output":
        return [next(o["name"] for o in state if o.get("focused"))]
    raise Failed(f"sway_state.py: unknown command {query}")


if __name__ == "__main__":
    sway = Sway()
    serve(lambda kind, args: answer(sway, kind, args))
