#!/usr/bin/env python3
"""Reads a Wayland client's protocol log (WAYLAND_DEBUG=1 on its stderr).

  wayland_log.py fullscreen FILE          "TITLE OUTPUT" for each full-screen request, in order
  wayland_log.py first-buffer FILE TITLE  "W H" of the first frame that window's surface showed:
                                          its buffer's size, or the size a viewport scaled it to
  wayland_log.py largest-buffer FILE TITLE  "W H" of the largest buffer that window's surface,
                                          or a subsurface of it, was ever given
  wayland_log.py bound FILE INTERFACE     status 0 if the client bound that global, 1 if not
  wayland_log.py keyboard FILE            for each time the keyboard came or went: the ms since the
                                          log began, and the title of the window it came to ("-"
                                          when it went)
  wayland_log.py shown FILE TITLE         for each time a window of that title was made: the ms
                                          since the log began, and since the last key press
                                          before it ("-" if none)
  wayland_log.py full-screen-frames FILE TITLE W H
                                          status 0 if every frame of that window covered W x H
                                          from the first on, and the first configure of that size
                                          was answered by the window's next commit, at that size,
                                          before any other configure; otherwise 1, saying which
"""
import re
import sys

# A message: "[stamp] -> wl_surface@12.attach(...)" from libwayland up to 1.22,
# "[stamp] {Default Queue} -> wl_surface#12.attach(...)" from 1.23: the queue is optional and
# objects are written with "@" or "#". A line that starts with a stamp but does not read so is a
# format we do not know, and reading on would give an empty or wrong answer.
STAMP = re.compile(r"^\[ *[\d.]+\]")
CALL = re.compile(r"^\[ *([\d.]+)\]\s+(?:\{[^}]*\}\s+)?(-> )?(\w+)[@#](\d+)\.(\w+)\((.*)\)$")
# From 1.23 libwayland also notes the events it drops for objects the client has destroyed:
# "[stamp] discarded [unknown]#34.[event 0](0 fd, 12 byte)". They reached no code: not messages.
DISCARDED = re.compile(r"^\[ *[\d.]+\]\s+(?:\{[^}]*\}\s+)?discarded ")
# The log's clock counts microseconds in 32 bits: it wraps every 71 minutes.
WRAP_MS = 2**32 / 1000


def calls(path):
    """(ms, sent, object, request, args) for each message, the time counted from the first."""
    start = previous = None
    wraps = 0
    with open(path, errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = CALL.match(line.strip())
            if not match:
                # Qt's own messages share the stream; only a stamped line is the protocol's.
                if STAMP.match(line.strip()) and not DISCARDED.match(line.strip()):
                    sys.exit(f"wayland_log.py: {path}:{number}: not a protocol message in a"
                             f" format known here: {line.strip()}")
                continue
            stamp, sent, interface, oid, request, args = match.groups()
            stamp = float(stamp)
            # Two threads log: a line may stand a little before the one above it.
            if previous is not None and previous - stamp > WRAP_MS / 2:
                wraps += 1
            previous = stamp
            stamp += wraps * WRAP_MS
            start = stamp if start is None else start
            yield stamp - start, bool(sent), f"{interface}@{oid}", request, args


def ids(args, interface):
    return re.findall(rf"{interface}[@#](\d+)", args)


def full_screen_frames(messages, title, width, height):
    """Each configure of the window's toplevel and each commit of its surface, in order."""
    output = f"{width} {height}"
    toplevel = surface = None
    xdg_of, surface_of_xdg, buffers, viewports = {}, {}, {}, {}
    shown = destination = attached = None
    events = []  # ("configure", "W H", ms) and ("frame", shown size, ms)
    for ms, sent, obj, request, args in messages:
        name = obj.split("@")[1]
        if request == "get_xdg_surface":
            surface_of_xdg[ids(args, "xdg_surface")[0]] = ids(args, "wl_surface")[0]
        elif request == "get_toplevel":
            xdg_of[ids(args, "xdg_toplevel")[0]] = surface_of_xdg.get(name)
        elif obj.startswith("xdg_toplevel@") and request == "set_title" and args == f'"{title}"':
            if toplevel is None:
                toplevel, surface = name, xdg_of.get(name)
        elif request == "create_buffer" and sent:
            fields = args.split(", ")
            buffers[ids(args, "wl_buffer")[0]] = f"{fields[2]} {fields[3]}"
        elif request == "get_viewport":
            viewports[ids(args, "wp_viewport")[0]] = ids(args, "wl_surface")[0]
        elif obj.startswith("wp_viewport@") and request == "set_destination":
            if surface is not None and viewports.get(name) == surface:
                destination = " ".join(args.split(", "))
        elif obj == f"xdg_toplevel@{toplevel}" and request == "configure" and not sent:
            events.append(("configure", " ".join(args.split(", ")[:2]), ms))
        elif obj == f"wl_surface@{surface}" and request == "attach" and sent:
            buffer = ids(args, "wl_buffer")
            attached = buffers.get(buffer[0], "unknown") if buffer else None
        elif obj == f"wl_surface@{surface}" and request == "commit" and sent:
            if attached is not None:
                shown = attached
                attached = None
            if shown is not None:
                events.append(("frame", destination or shown, ms))
        elif obj == f"xdg_toplevel@{toplevel}" and request == "destroy":
            break
    if toplevel is None:
        print(f"no window titled {title}")
        return 1
    frames = [(size, ms) for kind, size, ms in events if kind == "frame"]
    if not frames:
        print(f"{title} showed no frame")
        return 1
    for size, ms in frames:
        w, h = map(int, size.split())
        if w < int(width) or h < int(height):
            print(f"a frame of {size} at {ms:.0f} ms does not cover the output's {output}")
            return 1
    first = next(i for i, (kind, _, _) in enumerate(events) if kind == "frame")
    granted = next((i for i, (kind, size, _) in enumerate(events)
                    if kind == "configure" and size == output), None)
    if granted is None:
        print(f"no configure gave the window the output's size {output}")
        return 1
    answer = next((e for e in events[granted + 1:] if e[0] == "frame"), None)
    if answer is None or answer[1] != output:
        print(f"the configure of {output} was answered by no frame of that size: {answer}")
        return 1
    if any(kind == "configure" for kind, _, _ in events[granted + 1:events.index(answer)]):
        print(f"another configure came before the frame that answers the one of {output}")
        return 1
    order = "after" if granted < first else "before"
    print(f"first frame {frames[0][0]} at {frames[0][1]:.0f} ms, {order} the configure of"
          f" {output} at {events[granted][2]:.0f} ms, answered at {answer[2]:.0f} ms")
    return 0


def main(argv):
    command, path = argv[1], argv[2]
    outputs = {}  # wl_output id -> name, through its xdg_output
    xdg_outputs = {}  # xdg_output id -> wl_output id
    toplevel_surface, surface_of_xdg = {}, {}
    titles = {}
    first_buffer = {}  # wl_surface id -> size of the first frame committed on it
    buffers = {}
    attached = {}  # wl_surface id -> size of the buffer attached and not yet committed
    viewport_surface, destination = {}, {}  # wp_viewport id -> wl_surface id -> "W H"
    largest = {}  # title -> (area, "W H") of the largest buffer its surface was given
    parent_of = {}  # subsurface's wl_surface id -> its parent's
    requests = []
    shown = []  # (title, ms since the start, ms since the last key press)
    first_shown = []  # (title, size of the first buffer its surface showed)
    last_press = None
    keyboard = []  # (ms since the start, title or "-")
    messages = list(calls(path))
    if not messages:
        # An empty answer from a log we could not read would pass for "no such request".
        sys.exit(f"wayland_log.py: {path} holds no WAYLAND_DEBUG message")
    for ms, sent, obj, request, args in messages:
        name = obj.split("@")[1]
        if obj.startswith("wl_keyboard@") and request == "key" and args.endswith(", 1"):
            last_press = ms
        elif obj.startswith("wl_keyboard@") and request in ("enter", "leave") and not sent:
            surface = ids(args, "wl_surface") if request == "enter" else []
            title = next((titles[toplevel] for toplevel, of in toplevel_surface.items()
                          if surface and of == surface[0] and toplevel in titles), "?")
            keyboard.append((f"{ms:.0f}", title if surface else "-"))
        elif request == "get_xdg_output":
            xdg, output = ids(args, "zxdg_output_v1")[0], ids(args, "wl_output")[0]
            xdg_outputs[xdg] = output
        elif obj.startswith("zxdg_output_v1@") and request == "name":
            outputs[xdg_outputs.get(name)] = args.strip('"')
        elif request == "create_surface":
            surface = ids(args, "wl_surface")[0]
            first_buffer.pop(surface, None)
            destination.pop(surface, None)
        elif request == "get_viewport":
            viewport_surface[ids(args, "wp_viewport")[0]] = ids(args, "wl_surface")[0]
        elif obj.startswith("wp_viewport@") and request == "set_destination":
            surface = viewport_surface.get(name)
            size = " ".join(args.split(", "))
            if size == "-1 -1":
                destination.pop(surface, None)
            else:
                destination[surface] = size
        elif request == "get_xdg_surface":
            surface_of_xdg[ids(args, "xdg_surface")[0]] = ids(args, "wl_surface")[0]
        elif request == "get_toplevel":
            toplevel_surface[ids(args, "xdg_toplevel")[0]] = surface_of_xdg.get(name)
        elif obj.startswith("xdg_toplevel@") and request == "set_title":
            if name not in titles:
                since_key = "-" if last_press is None else f"{ms - last_press:.0f}"
                shown.append((args.strip('"'), f"{ms:.0f}", since_key))
            titles[name] = args.strip('"')
            for asked in requests:
                if asked[0] == f"xdg_toplevel@{name}":
                    asked[0] = titles[name]
        elif obj.startswith("xdg_toplevel@") and request == "destroy":
            titles.pop(name, None)
        elif request == "create_buffer" and sent:
            fields = args.split(", ")
            buffers[ids(args, "wl_buffer")[0]] = f"{fields[2]} {fields[3]}"
        elif request == "get_subsurface" and sent:
            child, parent = ids(args, "wl_surface")
            parent_of[child] = parent
        elif obj.startswith("wl_surface@") and request == "attach" and sent:
            buffer = ids(args, "wl_buffer")
            if buffer:
                attached[name] = buffers.get(buffer[0], "unknown")
                root = name
                while root in parent_of:
                    root = parent_of[root]
                for toplevel, surface in toplevel_surface.items():
                    if surface == root and toplevel in titles and attached[name] != "unknown":
                        w, h = map(int, attached[name].split())
                        if w * h > largest.get(titles[toplevel], (-1, ""))[0]:
                            largest[titles[toplevel]] = (w * h, attached[name])
        elif obj.startswith("wl_surface@") and request == "commit" and sent:
            size = attached.pop(name, None)
            if size and name not in first_buffer:
                first_buffer[name] = destination.get(name, size)
                for toplevel, surface in toplevel_surface.items():
                    if surface == name and toplevel in titles:
                        first_shown.append((titles[toplevel], first_buffer[name]))
        elif obj.startswith("xdg_toplevel@") and request == "set_fullscreen":
            output = ids(args, "wl_output")
            requests.append([titles.get(name, f"xdg_toplevel@{name}"),
                             outputs.get(output[0], f"wl_output@{output[0]}") if output else "any"])
    if command == "full-screen-frames":
        return full_screen_frames(messages, argv[3], argv[4], argv[5])
    if command == "fullscreen":
        for title, output in requests:
            print(title, output)
        return 0
    if command == "keyboard":
        for since_start, title in keyboard:
            print(since_start, title)
        return 0
    if command == "shown":
        for title, since_start, since_key in shown:
            if title == argv[3]:
                print(since_start, since_key)
        return 0
    if command == "first-buffer":
        for title, size in first_shown:
            if title == argv[3]:
                print(size)
                return 0
        return 1
    if command == "bound":
        wanted = f'"{argv[3]}"'
        return 0 if any(sent and request == "bind" and wanted in args
                        for _, sent, _, request, args in messages) else 1
    if command == "largest-buffer":
        if argv[3] not in largest:
            return 1
        print(largest[argv[3]][1])
        return 0
    sys.exit(f"wayland_log.py: unknown command {command}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
