"""Drops files on the X window under a screen point, as a file manager does: the source side of
the X drag-and-drop protocol (XDND 5), which Wine turns into a WM_DROPFILES for the window there.
Needs python3-xlib.

Usage: xdnd_drop.py DISPLAY X Y PATH...   exit status 0 when the target took the drop; or
drop(display, x, y, paths) from a test, which returns the same status."""
import sys
import time
from urllib.parse import quote

from Xlib import X, Xatom, display
from Xlib.protocol import event

XDND_VERSION = 5


def drop(display_name, x, y, paths, timeout=30.0):
    d = display.Display(display_name)
    atom = lambda name: d.intern_atom(name)
    aware, enter, position, status, drop_, finished, selection, copy, type_list, uri_list = (
        atom(n) for n in ("XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop",
                          "XdndFinished", "XdndSelection", "XdndActionCopy", "XdndTypeList",
                          "text/uri-list"))
    root = d.screen().root
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent)
    payload = "".join("file://" + quote(p) + "\r\n" for p in paths).encode()

    # The protocol is between top-level windows: the outermost window at the point that says
    # it takes drops (a program's inner windows may say so too, and not answer).
    target, window = None, root
    while target is None:
        if window.get_full_property(aware, Xatom.ATOM) is not None:
            target = window
            break
        child = window.translate_coords(root, x, y).child
        if not child or child == X.NONE:
            break
        window = child
    if target is None:
        print("xdnd_drop: no window at the point takes drops", file=sys.stderr)
        return 1

    source.set_selection_owner(selection, X.CurrentTime)

    def send(kind, data):
        target.send_event(event.ClientMessage(window=target, client_type=kind,
                                              data=(32, data)))
        d.flush()

    send(enter, [source.id, XDND_VERSION << 24, uri_list, 0, 0])
    send(position, [source.id, 0, (x << 16) | y, X.CurrentTime, copy])
    accepted, dropped, seen = None, False, []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not d.pending_events():
            time.sleep(0.01)
            continue
        e = d.next_event()
        seen.append(e.__class__.__name__)
        if e.type == X.ClientMessage and e.client_type == status:
            accepted = bool(e.data[1][1] & 1)
            if not accepted:
                break
            if not dropped:
                send(drop_, [source.id, 0, X.CurrentTime, 0, 0])
                dropped = True
        elif e.type == X.SelectionRequest:
            requestor = e.requestor
            prop = e.property if e.property != X.NONE else e.target
            if e.target == uri_list:
                requestor.change_property(prop, uri_list, 8, payload)
            elif e.target == atom("TARGETS"):
                requestor.change_property(prop, Xatom.ATOM, 32, [uri_list])
            else:
                prop = X.NONE
            requestor.send_event(event.SelectionNotify(time=e.time, requestor=requestor,
                                                       selection=e.selection, target=e.target,
                                                       property=prop))
            d.flush()
        elif e.type == X.ClientMessage and e.client_type == finished:
            return 0
    print(f"xdnd_drop: {'refused' if accepted is False else 'no answer'} from {target.id:#x} "
          f"(events: {', '.join(seen) or 'none'})", file=sys.stderr)
    return 1


if __name__ == "__main__":
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(drop(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]))
