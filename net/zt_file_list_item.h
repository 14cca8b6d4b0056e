#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// One file offered by the web service.
struct ZT_FILE_LIST_ITEM
{
    qint32 size = 0;
    QString checksum;
    QString version;
    QString readme;
    QString uptime;
    QString link;
    qint64 uptimeMs = 0;
    QByteArray data;
};
Q_DECLARE_METATYPE(ZT_FILE_LIST_ITEM)
