/*
 * Chooses the display colour for a line's severity; Info leaves the switch and takes the black at
 * the end.
 */
#include "zt_test_result.h"

namespace zt_test_result {

QColor colourOf(Severity severity)
{
    switch (severity) {
    case Severity::Success:
        return QColor(Qt::darkGreen);
    case Severity::Error:
        return QColor(Qt::red);
    case Severity::Echo:
        return QColor(Qt::blue);
    case Severity::Info:
        break;
    }
    return QColor(QStringLiteral("black"));
}

} // namespace zt_test_result
