/* Times a window as its user feels it: input goes in through XTest, and the
 * answer is read from the screen's pixels, polled until a small region of the
 * window changes. Nothing inside the program is asked. bench/window_latency.js
 * drives it.
 *
 * Two modes:
 *
 *   xinput_probe serve
 *     Reads one command a line on standard input and answers each with one
 *     line, "ok ..." or "error ...". Coordinates are relative to the window
 *     chosen with "window"; a region is X Y W H.
 *       window PID TIMEOUT_MS          choose the mapped top-level window of PID
 *                                      and give it the keyboard
 *                                      -> ok WINDOW_ID X Y W H
 *       move X Y                       the pointer to X Y (no click)
 *       press X Y                      a click at X Y, not timed
 *       settle REGION QUIET_MS TIMEOUT_MS
 *                                      waits until the region stays unchanged
 *                                      for QUIET_MS -> ok MS
 *       grab REGION FILE               saves the region's pixels to FILE
 *       mark REGION                    remembers the region's pixels now
 *       changed TIMEOUT_MS             waits until the marked region differs
 *                                      from its remembered pixels (to see a
 *                                      change made by other means shown)
 *                                      -> ok MS
 *       click X Y REGION TIMEOUT_MS    a click at X Y; the time from the press
 *                                      until the region's pixels change -> ok MS
 *       key KEYSYM REGION TIMEOUT_MS   the same for one key (an X keysym name
 *                                      such as 7 or BackSpace) -> ok MS
 *       floor TIMEOUT_MS               the display's own answer: a click on a
 *                                      small window of the probe's own (in the
 *                                      screen's bottom right corner), which
 *                                      it fills with another colour as soon
 *                                      as the press reaches it; the time from
 *                                      the press until the pixels change
 *                                      -> ok MS
 *       quit
 *
 *   xinput_probe board FILE REGION TIMEOUT_MS -- PROGRAM [ARGS...]
 *     Starts PROGRAM and times, from just before its start, the mapping of its
 *     window and the first moment the region shows exactly the pixels saved in
 *     FILE (by "grab" in a session of the same program with the same memos).
 *     Then ends the program and waits for it.
 *       -> ok WINDOW_MS BOARD_MS
 *       -> timeout WINDOW_MS LAST_CHANGE_MS   (the pixels never matched)
 *
 * Each poll reads the region with XGetImage; between polls it sleeps 1 ms, so
 * a time is late by at most a little over 1 ms plus one read of the region.
 * "settle" reads large regions less often, so that waiting for a still window
 * does not keep the X server busy.
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    int x, y, w, h;
} Area;

typedef struct {
    int w, h;
    size_t size;
    char* data;
} Pixels;

static Display* display;
static Window root;
static int origin_x, origin_y; /* the chosen window's place on the screen */

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static void sleep_ms(double ms)
{
    struct timespec t = {(time_t)(ms / 1000), (long)((ms - (double)(time_t)(ms / 1000) * 1000) * 1e6)};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

/* The region's pixels now, read from the screen (the window may cover it). */
static int read_pixels(Area r, Pixels* out)
{
    XImage* image = XGetImage(display, root, origin_x + r.x, origin_y + r.y, (unsigned)r.w, (unsigned)r.h,
                              AllPlanes, ZPixmap);
    if (image == NULL) return 0;
    size_t size = (size_t)image->bytes_per_line * (size_t)image->height;
    if (out->data == NULL || out->size != size) {
        free(out->data);
        out->data = malloc(size);
        out->size = size;
    }
    memcpy(out->data, image->data, size);
    out->w = r.w;
    out->h = r.h;
    XDestroyImage(image);
    return 1;
}

static int same_pixels(const Pixels* a, const Pixels* b)
{
    return a->size == b->size && memcmp(a->data, b->data, a->size) == 0;
}

/* Polls until the region differs from `before`; the time of that poll, or -1. */
static double wait_for_change(Area r, const Pixels* before, double timeout_ms)
{
    Pixels seen = {0};
    double end = now_ms() + timeout_ms;
    double at = -1;
    for (;;) {
        if (!read_pixels(r, &seen)) break;
        if (!same_pixels(&seen, before)) {
            at = now_ms();
            break;
        }
        if (now_ms() > end) break;
        sleep_ms(1);
    }
    free(seen.data);
    return at;
}

static long window_pid(Window w)
{
    static Atom pid_atom = None;
    if (pid_atom == None) pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(display, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != NULL && count == 1 && format == 32) {
        pid = (long)*(unsigned long*)data;
    }
    if (data != NULL) XFree(data);
    return pid;
}

/* The mapped top-level window of `pid` at least 200 pixels wide, or None. */
static Window find_window(long pid, XWindowAttributes* found)
{
    Window parent, root_return, *children = NULL;
    unsigned int count = 0;
    Window result = None;
    if (!XQueryTree(display, root, &root_return, &parent, &children, &count)) return None;
    for (unsigned int i = count; i-- > 0 && result == None;) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        if (attributes.map_state != IsViewable || attributes.width < 200) continue;
        if (window_pid(children[i]) != pid) continue;
        result = children[i];
        *found = attributes;
    }
    if (children != NULL) XFree(children);
    return result;
}

static void place_pointer(int x, int y)
{
    XTestFakeMotionEvent(display, -1, origin_x + x, origin_y + y, CurrentTime);
    XFlush(display);
}

static void fake_click(int x, int y)
{
    place_pointer(x, y);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

static int save_pixels(const Pixels* p, const char* file)
{
    FILE* out = fopen(file, "wb");
    if (out == NULL) return 0;
    int ok = fprintf(out, "pixels %d %d %zu\n", p->w, p->h, p->size) > 0 && fwrite(p->data, 1, p->size, out) == p->size;
    return fclose(out) == 0 && ok;
}

static int load_pixels(const char* file, Pixels* p)
{
    FILE* in = fopen(file, "rb");
    if (in == NULL) return 0;
    int ok = fscanf(in, "pixels %d %d %zu", &p->w, &p->h, &p->size) == 3 && fgetc(in) == '\n';
    if (ok) {
        p->data = malloc(p->size);
        ok = p->data != NULL && fread(p->data, 1, p->size, in) == p->size;
    }
    fclose(in);
    return ok;
}

/* ------------------------------------------------------------------------- */
/* The summon commands, for bench/summon_latency.js: a window that hides and
 * comes back on a global shortcut, and a paste into another window. KEYS is
 * one key or a combination of X keysym names joined by "+", pressed in order
 * and released in reverse (Control_L+Alt_L+m). FILE holds pixels saved by
 * "grab"; the region shows them when at most 24 colour bytes (8 pixels) are
 * more than 16 apart: a glyph drawn again can come out a level lighter or
 * darker and a caret a pixel higher, while a letter typed or gone changes
 * hundreds of bytes by a hundred and more. The chosen window stays chosen
 * while it is hidden.
 *
 *   choose WINDOW_ID                  choose a window by its id (as "window"
 *                                     answered), mapped or not -> ok X Y
 *   focus                             give the chosen window the keyboard
 *   close TIMEOUT_MS                  WM_DELETE_WINDOW to the chosen window;
 *                                     waits until it is unmapped -> ok MS
 *   type KEYS...                      presses each, not timed
 *   match FILE REGION TIMEOUT_MS      waits until the region shows FILE's
 *                                     pixels -> ok MS
 *   summon KEYS LETTER FILE REGION TIMEOUT_MS
 *                                     presses KEYS (the shortcut); once the
 *                                     chosen window is mapped and has the
 *                                     keyboard, the key LETTER; then waits
 *                                     until the region shows FILE's pixels.
 *                                     Times from the shortcut's press
 *                                     -> ok MAPPED_MS FOCUSED_MS SHOWN_MS
 *   keys-until-match KEYS FILE REGION TIMEOUT_MS
 *                                     presses KEYS and times until the region
 *                                     shows FILE's pixels -> ok MS
 */

static Window chosen = None;

static KeyCode key_code(const char* name)
{
    KeySym sym = XStringToKeysym(name);
    return sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
}

/* Presses a combination; 0 when a name has no key. */
static int press_keys(const char* keys)
{
    KeyCode codes[8];
    int count = 0;
    char copy[256];
    snprintf(copy, sizeof copy, "%s", keys);
    for (char* name = strtok(copy, "+"); name != NULL; name = strtok(NULL, "+")) {
        if (count == 8 || (codes[count] = key_code(name)) == 0) return 0;
        count++;
    }
    if (count == 0) return 0;
    for (int i = 0; i < count; i++) XTestFakeKeyEvent(display, codes[i], True, CurrentTime);
    for (int i = count; i-- > 0;) XTestFakeKeyEvent(display, codes[i], False, CurrentTime);
    XFlush(display);
    return 1;
}

static void place_chosen(void)
{
    Window child;
    XTranslateCoordinates(display, chosen, root, 0, 0, &origin_x, &origin_y, &child);
}

static int chosen_viewable(void)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, chosen, &attributes) && attributes.map_state == IsViewable;
}

/* Whether the keyboard's focus is the chosen window or inside it. */
static int chosen_has_focus(void)
{
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    while (focus != None && focus != PointerRoot && focus != root) {
        if (focus == chosen) return 1;
        Window parent, root_return, *children = NULL;
        unsigned int count;
        if (!XQueryTree(display, focus, &root_return, &parent, &children, &count)) return 0;
        if (children != NULL) XFree(children);
        focus = parent;
    }
    return 0;
}

static int near_pixels(const Pixels* a, const Pixels* b)
{
    if (a->size != b->size) return 0;
    const unsigned char* x = (const unsigned char*)a->data;
    const unsigned char* y = (const unsigned char*)b->data;
    int apart = 0;
    for (size_t i = 0; i < a->size; i++) {
        if (abs((int)x[i] - (int)y[i]) > 16 && ++apart > 24) return 0;
    }
    return 1;
}

/* Polls until the region shows `want`; the time of that poll, or -1. */
static double wait_for_match(Area r, const Pixels* want, double end)
{
    Pixels seen = {0};
    double at = -1;
    for (;;) {
        if (read_pixels(r, &seen) && near_pixels(&seen, want)) {
            at = now_ms();
            break;
        }
        if (now_ms() > end) break;
        sleep_ms(1);
    }
    free(seen.data);
    return at;
}

/* 1 when the line was one of these commands (and answered). */
static int summon_command(const char* line)
{
    char command[32] = "", keys[256] = "", letter[64] = "", file[2048] = "";
    unsigned long id;
    Area r;
    double a;
    if (sscanf(line, "%31s", command) != 1) return 0;
    if (strcmp(command, "choose") == 0 && sscanf(line, "%*s %lu", &id) == 1) {
        chosen = (Window)id;
        place_chosen();
        printf("ok %d %d\n", origin_x, origin_y);
    } else if (strcmp(command, "focus") == 0 && chosen != None) {
        XSetInputFocus(display, chosen, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        printf(chosen_has_focus() ? "ok\n" : "error the window did not take the keyboard\n");
    } else if (strcmp(command, "close") == 0 && chosen != None && sscanf(line, "%*s %lf", &a) == 1) {
        XEvent event = {0};
        event.xclient.type = ClientMessage;
        event.xclient.window = chosen;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        double start = now_ms();
        XSendEvent(display, chosen, False, NoEventMask, &event);
        XFlush(display);
        while (chosen_viewable() && now_ms() - start < a) sleep_ms(2);
        if (chosen_viewable()) printf("error the window is still shown after %.0f ms\n", a);
        else printf("ok %.1f\n", now_ms() - start);
    } else if (strcmp(command, "type") == 0) {
        const char* rest = line + strlen("type");
        int ok = 1, n;
        while (ok && sscanf(rest, "%255s%n", keys, &n) == 1) {
            ok = press_keys(keys);
            rest += n;
        }
        XSync(display, False);
        if (ok) printf("ok\n");
        else printf("error no key for %s\n", keys);
    } else if (strcmp(command, "match") == 0 &&
               sscanf(line, "%*s %2047s %d %d %d %d %lf", file, &r.x, &r.y, &r.w, &r.h, &a) == 6) {
        Pixels want = {0};
        if (!load_pixels(file, &want)) {
            printf("error cannot read %s\n", file);
            return 1;
        }
        double start = now_ms();
        double at = wait_for_match(r, &want, start + a);
        if (at < 0) printf("error the region did not match within %.0f ms\n", a);
        else printf("ok %.1f\n", at - start);
        free(want.data);
    } else if (strcmp(command, "summon") == 0 && chosen != None &&
               sscanf(line, "%*s %255s %63s %2047s %d %d %d %d %lf", keys, letter, file, &r.x, &r.y, &r.w, &r.h,
                      &a) == 8) {
        Pixels want = {0};
        KeyCode code = key_code(letter);
        if (code == 0 || !load_pixels(file, &want)) {
            printf("error no key for %s or cannot read %s\n", letter, file);
            free(want.data);
            return 1;
        }
        double start = now_ms(), end = start + a, mapped = -1, focused = -1;
        if (!press_keys(keys)) {
            printf("error no key in %s\n", keys);
            free(want.data);
            return 1;
        }
        while (now_ms() < end && (mapped < 0 || focused < 0)) {
            if (mapped < 0 && chosen_viewable()) mapped = now_ms();
            if (mapped >= 0 && chosen_has_focus()) focused = now_ms();
            else sleep_ms(1);
        }
        if (focused < 0) {
            printf("error the window was %s within %.0f ms\n", mapped < 0 ? "not shown" : "shown but not focused", a);
            free(want.data);
            return 1;
        }
        place_chosen();
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
        double shown = wait_for_match(r, &want, end);
        if (shown < 0) printf("error the letter was not shown within %.0f ms\n", a);
        else printf("ok %.1f %.1f %.1f\n", mapped - start, focused - start, shown - start);
        free(want.data);
    } else if (strcmp(command, "keys-until-match") == 0 &&
               sscanf(line, "%*s %255s %2047s %d %d %d %d %lf", keys, file, &r.x, &r.y, &r.w, &r.h, &a) == 7) {
        Pixels want = {0};
        if (!load_pixels(file, &want)) {
            printf("error cannot read %s\n", file);
            return 1;
        }
        XSync(display, False);
        double start = now_ms();
        if (!press_keys(keys)) {
            printf("error no key in %s\n", keys);
        } else {
            double at = wait_for_match(r, &want, start + a);
            if (at < 0) printf("error the region did not match within %.0f ms\n", a);
            else printf("ok %.1f\n", at - start);
        }
        free(want.data);
    } else {
        return 0;
    }
    return 1;
}

/* ------------------------------------------------------------------------- */

/* Windows come and go while the probe looks (a program's short-lived
 * windows, one that closes): a request about a window that is gone fails
 * that request only, instead of ending the probe. */
static int ignore_x_error(Display* d, XErrorEvent* error)
{
    (void)d;
    (void)error;
    return 0;
}

/* The probe's own window for "floor": 64 x 64 pixels in the screen's bottom
 * right corner, kept above the others, answering each press by filling
 * itself with the next colour. */
static Window floor_window = None;
static unsigned long floor_colour = 0x2040a0;

static Area floor_area(void)
{
    int screen = DefaultScreen(display);
    Area a = {DisplayWidth(display, screen) - 80, DisplayHeight(display, screen) - 80, 64, 64};
    return a;
}

static void floor_fill(void)
{
    GC gc = XCreateGC(display, floor_window, 0, NULL);
    XSetForeground(display, gc, floor_colour);
    XFillRectangle(display, floor_window, gc, 0, 0, 64, 64);
    XFreeGC(display, gc);
    XFlush(display);
}

static int floor_open(void)
{
    if (floor_window != None) return 1;
    Area a = floor_area();
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = floor_colour;
    attributes.event_mask = ButtonPressMask | ExposureMask;
    floor_window = XCreateWindow(display, root, a.x, a.y, (unsigned)a.w, (unsigned)a.h, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask,
                                 &attributes);
    XMapRaised(display, floor_window);
    XSync(display, False);
    /* Until it shows. */
    for (int i = 0; i < 500; i++) {
        XWindowAttributes seen;
        if (XGetWindowAttributes(display, floor_window, &seen) && seen.map_state == IsViewable) break;
        sleep_ms(2);
    }
    floor_fill();
    XSync(display, False);
    return 1;
}

/* One click on the probe's window: the time from the press until its pixels change. */
static double floor_click(double timeout_ms)
{
    floor_open();
    XRaiseWindow(display, floor_window);
    XSync(display, False);
    while (XPending(display)) {
        XEvent drop;
        XNextEvent(display, &drop);
    }
    Area a = floor_area();
    int saved_x = origin_x, saved_y = origin_y;
    origin_x = origin_y = 0;
    Pixels before = {0}, seen = {0};
    read_pixels(a, &before);
    XTestFakeMotionEvent(display, -1, a.x + a.w / 2, a.y + a.h / 2, CurrentTime);
    XSync(display, False);
    double start = now_ms();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    double end = start + timeout_ms, at = -1;
    while (now_ms() < end) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ButtonPress && event.xbutton.window == floor_window) {
                floor_colour ^= 0x00ff00;
                floor_fill();
            }
        }
        if (read_pixels(a, &seen) && !same_pixels(&seen, &before)) {
            at = now_ms();
            break;
        }
        sleep_ms(1);
    }
    origin_x = saved_x;
    origin_y = saved_y;
    free(before.data);
    free(seen.data);
    return at < 0 ? -1 : at - start;
}

static int serve(void)
{
    char line[4096];
    Area marked = {0, 0, 0, 0};
    Pixels marked_pixels = {0};
    setvbuf(stdout, NULL, _IOLBF, 0);
    while (fgets(line, sizeof line, stdin) != NULL) {
        char command[32] = "", text[2048] = "";
        Area r;
        int x, y;
        double a, b;
        long pid;
        if (sscanf(line, "%31s", command) != 1) continue;
        if (strcmp(command, "quit") == 0) break;
        if (strcmp(command, "window") == 0 && sscanf(line, "%*s %ld %lf", &pid, &a) == 2) {
            XWindowAttributes found;
            Window w = None;
            double end = now_ms() + a;
            while ((w = find_window(pid, &found)) == None && now_ms() < end) sleep_ms(5);
            if (w == None) {
                printf("error no window of process %ld\n", pid);
                continue;
            }
            Window child;
            XTranslateCoordinates(display, w, root, 0, 0, &origin_x, &origin_y, &child);
            /* No window manager hands out the focus under Xvfb. */
            XSetInputFocus(display, w, RevertToPointerRoot, CurrentTime);
            XSync(display, False);
            printf("ok %lu %d %d %d %d\n", (unsigned long)w, origin_x, origin_y, found.width, found.height);
        } else if (strcmp(command, "move") == 0 && sscanf(line, "%*s %d %d", &x, &y) == 2) {
            place_pointer(x, y);
            printf("ok\n");
        } else if (strcmp(command, "press") == 0 && sscanf(line, "%*s %d %d", &x, &y) == 2) {
            fake_click(x, y);
            printf("ok\n");
        } else if (strcmp(command, "settle") == 0 &&
                   sscanf(line, "%*s %d %d %d %d %lf %lf", &r.x, &r.y, &r.w, &r.h, &a, &b) == 6) {
            Pixels last = {0}, seen = {0};
            double start = now_ms(), changed = start;
            read_pixels(r, &last);
            /* About 2 ms per 100,000 pixels between reads: a whole window every 20 ms. */
            double pause = 2.0 + (double)r.w * (double)r.h / 50000.0;
            while (now_ms() - changed < a && now_ms() - start < b) {
                sleep_ms(pause);
                read_pixels(r, &seen);
                if (!same_pixels(&seen, &last)) {
                    Pixels swap = last;
                    last = seen;
                    seen = swap;
                    changed = now_ms();
                }
            }
            if (now_ms() - changed < a) printf("error the region kept changing\n");
            else printf("ok %.1f\n", changed - start);
            free(last.data);
            free(seen.data);
        } else if (strcmp(command, "grab") == 0 &&
                   sscanf(line, "%*s %d %d %d %d %2047s", &r.x, &r.y, &r.w, &r.h, text) == 5) {
            Pixels p = {0};
            if (read_pixels(r, &p) && save_pixels(&p, text)) printf("ok\n");
            else printf("error cannot save the region to %s\n", text);
            free(p.data);
        } else if (strcmp(command, "mark") == 0 &&
                   sscanf(line, "%*s %d %d %d %d", &marked.x, &marked.y, &marked.w, &marked.h) == 4) {
            if (read_pixels(marked, &marked_pixels)) printf("ok\n");
            else printf("error cannot read the region\n");
        } else if (strcmp(command, "changed") == 0 && sscanf(line, "%*s %lf", &a) == 1) {
            double start = now_ms();
            double at = marked_pixels.data == NULL ? -1 : wait_for_change(marked, &marked_pixels, a);
            if (at < 0) printf("error no change within %.0f ms\n", a);
            else printf("ok %.1f\n", at - start);
        } else if (strcmp(command, "floor") == 0 && sscanf(line, "%*s %lf", &a) == 1) {
            double ms = floor_click(a);
            if (ms < 0) printf("error no change within %.0f ms\n", a);
            else printf("ok %.1f\n", ms);
        } else if (strcmp(command, "click") == 0 &&
                   sscanf(line, "%*s %d %d %d %d %d %d %lf", &x, &y, &r.x, &r.y, &r.w, &r.h, &a) == 7) {
            Pixels before = {0};
            read_pixels(r, &before);
            place_pointer(x, y);
            XSync(display, False);
            double start = now_ms();
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XFlush(display);
            double at = wait_for_change(r, &before, a);
            if (at < 0) printf("error no change within %.0f ms\n", a);
            else printf("ok %.1f\n", at - start);
            free(before.data);
        } else if (strcmp(command, "key") == 0 &&
                   sscanf(line, "%*s %63s %d %d %d %d %lf", text, &r.x, &r.y, &r.w, &r.h, &a) == 6) {
            KeySym sym = XStringToKeysym(text);
            KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
            if (code == 0) {
                printf("error no key for %s\n", text);
                continue;
            }
            Pixels before = {0};
            read_pixels(r, &before);
            double start = now_ms();
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
            XFlush(display);
            double at = wait_for_change(r, &before, a);
            if (at < 0) printf("error no change within %.0f ms\n", a);
            else printf("ok %.1f\n", at - start);
            free(before.data);
        } else if (summon_command(line)) {
        } else {
            printf("error cannot read: %s", line);
        }
    }
    free(marked_pixels.data);
    return 0;
}

static void end_program(pid_t child)
{
    kill(child, SIGTERM);
    for (int i = 0; i < 500; i++) {
        if (waitpid(child, NULL, WNOHANG) == child) return;
        sleep_ms(10);
    }
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
}

static int board(int argc, char** argv)
{
    /* board FILE X Y W H TIMEOUT -- PROGRAM ARGS... */
    if (argc < 10 || strcmp(argv[8], "--") != 0) {
        fprintf(stderr, "usage: xinput_probe board FILE X Y W H TIMEOUT_MS -- PROGRAM [ARGS...]\n");
        return 2;
    }
    Pixels want = {0};
    if (!load_pixels(argv[2], &want)) {
        fprintf(stderr, "xinput_probe: cannot read %s\n", argv[2]);
        return 2;
    }
    Area r = {atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6])};
    double timeout = atof(argv[7]);
    /* The pointer stays off the window, so no card is drawn hovered. */
    origin_x = origin_y = 0;
    place_pointer(DisplayWidth(display, DefaultScreen(display)) - 1, DisplayHeight(display, DefaultScreen(display)) - 1);
    XSync(display, False);

    double start = now_ms();
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execvp(argv[9], argv + 9);
        _exit(127);
    }
    XWindowAttributes found;
    double window_at = -1, changed_at = -1, board_at = -1;
    Pixels seen = {0}, last = {0};
    while (now_ms() - start < timeout) {
        if (waitpid(child, NULL, WNOHANG) == child) {
            printf("error the program ended before its board was shown\n");
            return 1;
        }
        if (window_at < 0) {
            Window w = find_window(child, &found);
            if (w == None) {
                sleep_ms(2);
                continue;
            }
            window_at = now_ms();
            Window ignored;
            XTranslateCoordinates(display, w, root, 0, 0, &origin_x, &origin_y, &ignored);
        }
        if (read_pixels(r, &seen)) {
            if (same_pixels(&seen, &want)) {
                board_at = now_ms();
                break;
            }
            if (!same_pixels(&seen, &last)) {
                changed_at = now_ms();
                Pixels swap = last;
                last = seen;
                seen = swap;
            }
        }
        sleep_ms(1);
    }
    end_program(child);
    if (board_at >= 0) printf("ok %.1f %.1f\n", window_at - start, board_at - start);
    else printf("timeout %.1f %.1f\n", window_at < 0 ? -1 : window_at - start, changed_at < 0 ? -1 : changed_at - start);
    free(seen.data);
    free(last.data);
    free(want.data);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2 || (strcmp(argv[1], "serve") != 0 && strcmp(argv[1], "board") != 0)) {
        fprintf(stderr, "usage: xinput_probe serve | board FILE X Y W H TIMEOUT_MS -- PROGRAM [ARGS...]\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xinput_probe: cannot open the display\n");
        return 2;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "xinput_probe: the display has no XTest\n");
        return 2;
    }
    root = DefaultRootWindow(display);
    XSetErrorHandler(ignore_x_error);
    int status = strcmp(argv[1], "serve") == 0 ? serve() : board(argc, argv);
    XCloseDisplay(display);
    return status;
}
