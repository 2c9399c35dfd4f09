#pragma once

// The Caps Lock, Num Lock and Scroll Lock states, where the desktop lets a program read them.
struct LockStates {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

class LockKeyReader {
public:
    LockKeyReader();
    ~LockKeyReader();
    LockKeyReader(const LockKeyReader &) = delete;
    LockKeyReader &operator=(const LockKeyReader &) = delete;

    // False where the states cannot be read (any platform but X11, or no X library).
    bool available() const { return display != nullptr; }
    LockStates read() const;

private:
    struct Api;
    Api *api = nullptr;
    void *display = nullptr;
    unsigned long atoms[3] = {};
};
