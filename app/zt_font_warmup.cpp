#include "zt_font_warmup.h"

#include <system_error>

#ifdef SONDRY_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

zt_font_warmup::zt_font_warmup()
{
#ifdef SONDRY_HAVE_FONTCONFIG
    // A thread that cannot start leaves the reading to Qt, as before.
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
    }
#endif
}

zt_font_warmup::~zt_font_warmup()
{
    wait();
}

void zt_font_warmup::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
