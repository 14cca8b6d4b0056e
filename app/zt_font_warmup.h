#pragma once

#include <thread>

// Reads the system's font configuration in a thread of its own while the application object is
// made: left to Qt, the window's first measured text waits for it. Where Qt does not use
// fontconfig, this does nothing.
class zt_font_warmup
{
public:
    zt_font_warmup();
    // Waits for the reading; Qt must not start its own while it runs.
    ~zt_font_warmup();
    void wait();

    zt_font_warmup(const zt_font_warmup &) = delete;
    zt_font_warmup &operator=(const zt_font_warmup &) = delete;

private:
    std::thread m_thread;
};
