#include "zt_text.h"

namespace zt_text {

namespace {

// The code unit at i is half of a surrogate pair with no other half beside it.
bool unpairedSurrogate(const QString &qsText, int i)
{
    const QChar c = qsText.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= qsText.size() || !qsText.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !qsText.at(i - 1).isHighSurrogate();
    return false;
}

bool terminalControl(ushort u)
{
    return (u < 0x20 && u != '\t') || (u >= 0x7F && u <= 0x9F);
}

bool xmlControl(ushort u)
{
    return (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF;
}

} // namespace

QString printable(const QString &qsText)
{
    // Most lines need nothing: hand back the shared string without copying it.
    const auto clean = [&qsText] {
        for (int i = 0; i < qsText.size(); ++i) {
            if (terminalControl(qsText.at(i).unicode()) || unpairedSurrogate(qsText, i))
                return false;
        }
        return true;
    };
    if (clean())
        return qsText;
    QString out;
    out.reserve(qsText.size());
    for (int i = 0; i < qsText.size(); ++i) {
        const ushort u = qsText.at(i).unicode();
        if (terminalControl(u))
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (unpairedSurrogate(qsText, i))
            out += QChar(QChar::ReplacementCharacter);
        else
            out += qsText.at(i);
    }
    return out;
}

QString xmlSafe(const QString &qsText)
{
    QString out = qsText;
    for (int i = 0; i < out.size(); ++i) {
        if (xmlControl(out.at(i).unicode()) || unpairedSurrogate(qsText, i))
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QString csvField(const QString &qsText)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    const bool formula = !qsText.isEmpty() && formulaStarts.contains(qsText.at(0));
    if (!formula && !qsText.contains(QLatin1Char(',')) && !qsText.contains(QLatin1Char('"'))
        && !qsText.contains(QLatin1Char('\n')) && !qsText.contains(QLatin1Char('\r')))
        return qsText;
    QString quoted = qsText;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + (formula ? QStringLiteral("'") : QString()) + quoted
           + QLatin1Char('"');
}

} // namespace zt_text
