/*
 * Reads the three lock lights from the X server through functions looked up in the X library at
 * run time. The constructor loads the library, opens a display connection of its own and prepares
 * the light names; read then asks for the states on each call. If loading or connecting fails,
 * display stays null and read reports all three as off.
 */
#include "app/LockKeys.h"

#include <QGuiApplication>
#include <dlfcn.h>

// The X keyboard extension is reached through the X library loaded at run time, so the program
// neither needs its headers to build nor fails to start on a desktop without it.
struct LockKeyReader::Api {
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using InternAtom = unsigned long (*)(void *, const char *, int);
    using GetNamedIndicator = int (*)(void *, unsigned long, int *, int *, void *, int *);

    void *library = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    InternAtom internAtom = nullptr;
    GetNamedIndicator getNamedIndicator = nullptr;
};

LockKeyReader::LockKeyReader()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    void *lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return;
    auto *a = new Api;
    a->library = lib;
    a->openDisplay = reinterpret_cast<Api::OpenDisplay>(dlsym(lib, "XOpenDisplay"));
    a->closeDisplay = reinterpret_cast<Api::CloseDisplay>(dlsym(lib, "XCloseDisplay"));
    a->internAtom = reinterpret_cast<Api::InternAtom>(dlsym(lib, "XInternAtom"));
    a->getNamedIndicator = reinterpret_cast<Api::GetNamedIndicator>(dlsym(lib, "XkbGetNamedIndicator"));
    // All four functions or none: api is set only once each pointer is usable.
    if (!a->openDisplay || !a->closeDisplay || !a->internAtom || !a->getNamedIndicator) {
        dlclose(lib);
        delete a;
        return;
    }
    api = a;
    display = api->openDisplay(nullptr);
    if (!display)
        return;
    // The order must match the fields array in read, as both are indexed alike.
    const char *names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    for (int i = 0; i < 3; ++i)
        atoms[i] = api->internAtom(display, names[i], 0);
}

LockKeyReader::~LockKeyReader()
{
    if (!api)
        return;
    // The connection is closed first, because closeDisplay points into the library that dlclose
    // unloads.
    if (display)
        api->closeDisplay(display);
    dlclose(api->library);
    delete api;
}

LockStates LockKeyReader::read() const
{
    LockStates s;
    if (!display)
        return s;
    bool *fields[3] = {&s.caps, &s.num, &s.scroll};
    for (int i = 0; i < 3; ++i) {
        int on = 0;
        // A light that cannot be looked up leaves its field false.
        if (atoms[i] && api->getNamedIndicator(display, atoms[i], nullptr, &on, nullptr, nullptr))
            *fields[i] = on != 0;
    }
    return s;
}
