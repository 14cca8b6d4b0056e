#pragma once

#include <QByteArray>
#include <QString>

// Decodes local 8-bit text of the program through the GB2312 codec.
QString fromGb2312(const QByteArray &qbaText);
