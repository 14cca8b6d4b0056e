#include "zt_program_font.h"

#include <QApplication>
#include <QFont>

namespace zt_program_font {

void apply()
{
    // The window's texts are Latin and Han, which need no shaping: Qt then only maps characters
    // to glyphs and kerns them, where shaping each caption's size thrice was the largest part of
    // the first layout. A script that needs shaping still gets it.
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    QApplication::setFont(font);
}

} // namespace zt_program_font
