"""The one duty of a window manager that Wine waits for, on an X server that
has none: each top-level window mapped gets the WM_STATE property
NormalState, each one unmapped WithdrawnState, as a window manager keeps it.

Wine's X11 driver waits for a window's WM_STATE to leave WithdrawnState
before it takes the window down again: with no window manager to set it,
every program's window waits two seconds at its end (and at each hide)
before the program can go on, then gives up. Nothing else of a window
manager is done: no window is moved, framed, focused or given a size.

    window_states.py        (on the X server DISPLAY names; "ready" on
                             standard output once it sees every map)
"""

import ctypes
import sys

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
UNMAP_NOTIFY, MAP_NOTIFY = 18, 19
WITHDRAWN_STATE, NORMAL_STATE = 0, 1
PROP_MODE_REPLACE = 0


class MapEvent(ctypes.Structure):
    # XMapEvent and XUnmapEvent: the same fields up to the window.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", MapEvent), ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def main():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]

    display = x11.XOpenDisplay(None)
    if not display:
        print("window_states.py: cannot open the X display", file=sys.stderr)
        return 1
    # A window may be gone before its state is set: that error is no one's.
    ignore = ERROR_HANDLER(lambda _display, _error: 0)
    x11.XSetErrorHandler(ignore)
    root = x11.XDefaultRootWindow(display)
    wm_state = x11.XInternAtom(display, b"WM_STATE", 0)
    x11.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    x11.XSync(display, 0)
    print("ready", flush=True)

    event = Event()
    managed = set()
    while True:
        x11.XNextEvent(display, ctypes.byref(event))
        # The root's own notifications of its children: windows that a
        # window manager would not manage (override-redirect) are left alone.
        if event.type not in (MAP_NOTIFY, UNMAP_NOTIFY) or event.xmap.event != root:
            continue
        window = event.xmap.window
        if event.type == MAP_NOTIFY:
            if event.xmap.override_redirect:
                continue
            managed.add(window)
        elif window in managed:
            managed.remove(window)
        else:
            continue
        state = (ctypes.c_long * 2)(NORMAL_STATE if event.type == MAP_NOTIFY else WITHDRAWN_STATE, 0)
        x11.XChangeProperty(display, window, wm_state, wm_state, 32, PROP_MODE_REPLACE, state, 2)
        x11.XFlush(display)


if __name__ == "__main__":
    sys.exit(main())
