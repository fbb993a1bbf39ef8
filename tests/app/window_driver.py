#!/usr/bin/env python3
"""Drives the twinspot window under an X server (Xvfb) the way a person would: waits for the
window, clicks into its middle with the XTest extension, asks the window manager way to close
it (WM_DELETE_WINDOW), and waits for the app to end. Exits with the app's exit code, or 90 when
the window never shows, 91 when the click is not seen in the log, 92 when the app does not end.

usage: window_driver.py LOG_FILE TWINSPOT [ARGS...]
Standard library only (ctypes over libX11 and libXtst)."""
import ctypes
import os
import subprocess
import sys
import time

X = ctypes.cdll.LoadLibrary("libX11.so.6")
XTST = ctypes.cdll.LoadLibrary("libXtst.so.6")
Window = ctypes.c_ulong
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = Window
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                         ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
X.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
X.XFree.argtypes = [ctypes.c_void_p]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
X.XFlush.argtypes = [ctypes.c_void_p]
X.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]
X.XGetGeometry.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int),
                           ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                           ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
XTST.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
XTST.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


# Windows come and go while the tree is walked (the app's start-up makes and drops some): a
# request on one already gone fails with BadWindow, which Xlib's default handler answers by
# ending this process. The failed call's result says so instead.
XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
X.XSetErrorHandler.argtypes = [XErrorHandler]
X.XSetErrorHandler.restype = ctypes.c_void_p
IGNORE_X_ERRORS = XErrorHandler(lambda display, error: 0)


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def find_window(display, parent, title):
    root, up, children, count = Window(), Window(), ctypes.POINTER(Window)(), ctypes.c_uint()
    if not X.XQueryTree(display, parent, ctypes.byref(root), ctypes.byref(up), ctypes.byref(children), ctypes.byref(count)):
        return None
    found = None
    for i in range(count.value):
        w = children[i]
        name = ctypes.c_char_p()
        if X.XFetchName(display, w, ctypes.byref(name)) and name.value:
            if name.value.decode(errors="replace") == title:
                found = w
            X.XFree(name)
        if found is None:
            found = find_window(display, w, title)
        if found is not None:
            break
    if count.value:
        X.XFree(children)
    return found


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.1)
    return False


def log_has(path, text):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return text in f.read()
    except OSError:
        return False


def main():
    log, command = sys.argv[1], sys.argv[2:]
    app = subprocess.Popen(command)
    X.XSetErrorHandler(IGNORE_X_ERRORS)
    display = X.XOpenDisplay(None)
    if not display:
        app.kill()
        print("window_driver: no X display", file=sys.stderr)
        return 90
    root = X.XDefaultRootWindow(display)
    holder = {}
    if not wait_for(lambda: holder.setdefault("w", find_window(display, root, "Twinspot")) is not None
                    or holder.pop("w", None) is not None, 60):
        app.kill()
        print("window_driver: the window did not show", file=sys.stderr)
        return 90
    window = holder["w"]
    # Click once the app has started, as a person would (under load the start takes seconds
    # after the first frame), then let a few frames draw.
    wait_for(lambda: log_has(log, "Start-up gate open: GameReady"), 60)
    time.sleep(1.0)
    x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
    X.XTranslateCoordinates(display, window, root, 0, 0, ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
    g_root, gx, gy = Window(), ctypes.c_int(), ctypes.c_int()
    width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    X.XGetGeometry(display, window, ctypes.byref(g_root), ctypes.byref(gx), ctypes.byref(gy), ctypes.byref(width),
                   ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth))
    XTST.XTestFakeMotionEvent(display, -1, x.value + width.value // 2, y.value + height.value // 4, 0)
    X.XSync(display, 0)
    time.sleep(0.3)
    XTST.XTestFakeButtonEvent(display, 1, 1, 0)
    X.XSync(display, 0)
    time.sleep(0.2)
    XTST.XTestFakeButtonEvent(display, 1, 0, 0)
    X.XSync(display, 0)
    if not wait_for(lambda: log_has(log, "Pointer up at"), 30):
        app.kill()
        print("window_driver: the click never reached the app", file=sys.stderr)
        return 91
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = window
    event.message_type = X.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = X.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    X.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    X.XFlush(display)
    try:
        return app.wait(timeout=60)
    except subprocess.TimeoutExpired:
        app.kill()
        print("window_driver: the app did not end after the window closed", file=sys.stderr)
        return 92


if __name__ == "__main__":
    sys.exit(main())
