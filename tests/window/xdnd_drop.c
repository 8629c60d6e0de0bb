/* Drops one file on an X window by the XDND protocol, as a file manager
 * would: the real-window tests' way to drop onto a program that no drag
 * from xdotool can reach.
 *
 *   xdnd_drop WINDOW X Y PATH      WINDOW the target (decimal), X Y where on
 *                                  the screen, PATH the file's absolute path
 *
 * Exits 0 once the target has finished with the drop, 1 when it refused it
 * or did not answer within 10 s. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Shares the display, the hidden source window and the target through globals that send reads, so
   they must be set before the first message. The drag starts with the version read from the
   target's XdndAware, then a one-pixel source window takes XdndSelection and sends Enter and
   Position. The loop then answers each event: an accepting status gets a Drop, a refusing one a
   Leave, a selection request gets the uri list, and Finished ends the program. */
static Display* display;
static Window source, target;

/* Every XDND message carries the sender window in data.l[0], so only the other four longs vary;
   the flush sends it at once rather than when the loop next reads. */
static void send(Atom type, long l1, long l2, long l3, long l4) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s WINDOW X Y PATH\n", argv[0]);
        return 2;
    }
    /* XNextEvent blocks, so the alarm is what ends the process when the target never answers. */
    alarm(10);
    display = XOpenDisplay(NULL);
    if (display == NULL) return 1;
    target = (Window)strtoul(argv[1], NULL, 0);
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    char uri[4096];
    /* A text/uri-list entry ends in CR LF; a longer path is cut off by snprintf at the buffer's
       size. */
    snprintf(uri, sizeof uri, "file://%s\r\n", argv[4]);

    Atom aware = XInternAtom(display, "XdndAware", False);
    Atom enter = XInternAtom(display, "XdndEnter", False);
    Atom position = XInternAtom(display, "XdndPosition", False);
    Atom status = XInternAtom(display, "XdndStatus", False);
    Atom drop = XInternAtom(display, "XdndDrop", False);
    Atom finished = XInternAtom(display, "XdndFinished", False);
    Atom leave = XInternAtom(display, "XdndLeave", False);
    Atom selection = XInternAtom(display, "XdndSelection", False);
    Atom copy = XInternAtom(display, "XdndActionCopy", False);
    Atom uriList = XInternAtom(display, "text/uri-list", False);

    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success || data == NULL) {
        fprintf(stderr, "xdnd_drop: the window takes no drops\n");
        return 1;
    }
    /* The target's version is used, capped at 5; a target stating 3 gets 3. */
    const long version = *(long*)data < 5 ? *(long*)data : 5;
    XFree(data);

    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    /* The version sits in the top byte of l1, so 5 becomes 5 << 24; the one offered type goes in
       l2. */
    send(enter, version << 24, (long)uriList, 0, 0);
    /* Root coordinates are packed with x in the high 16 bits and y in the low ones: x 100, y 200
       gives 6553800. */
    send(position, 0, (long)x << 16 | y, CurrentTime, (long)copy);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == status) {
            /* Bit 0 of the status's l1 says whether the target would accept the drop. */
            if (!(event.xclient.data.l[1] & 1)) {
                fprintf(stderr, "xdnd_drop: the window refused the drag\n");
                send(leave, 0, 0, 0, 0);
                return 1;
            }
            /* Each accepting status gets a Drop. */
            send(drop, 0, CurrentTime, 0, 0);
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            return 0;
        } else if (event.type == SelectionRequest) {
            XSelectionRequestEvent* request = &event.xselectionrequest;
            XEvent reply;
            memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request->requestor;
            reply.xselection.selection = request->selection;
            reply.xselection.target = request->target;
            reply.xselection.time = request->time;
            /* Property None answers any target other than the uri list as a refusal. */
            reply.xselection.property = None;
            if (request->target == uriList) {
                XChangeProperty(display, request->requestor, request->property, uriList, 8, PropModeReplace,
                                (unsigned char*)uri, (int)strlen(uri));
                reply.xselection.property = request->property;
            }
            XSendEvent(display, request->requestor, False, NoEventMask, &reply);
            XFlush(display);
        }
    }
}
