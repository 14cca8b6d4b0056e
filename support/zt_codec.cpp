/*
 * Decodes GB2312 bytes, falling back to the local encoding without that codec.
 */
#include "zt_codec.h"

#include <QTextCodec>

QString fromGb2312(const QByteArray &qbaText)
{
    if (QTextCodec *codec = QTextCodec::codecForName("GB2312"))
        return codec->toUnicode(qbaText);
    return QString::fromLocal8Bit(qbaText);
}
