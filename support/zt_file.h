#pragma once

#include "zt_error.h"

#include <QByteArray>
#include <QFile>

// Reads or writes a whole file in one call and keeps the reason of the last failure.
// Codes: 0 success, -3 short read, -4 short write, -6 not opened for writing (errorCode then
// holds the file error code), or the file error code when it could not be opened for reading.
class ZT_File : public QFile, public zt_error
{
    Q_OBJECT
public:
    explicit ZT_File(QObject *parent = nullptr);

    QByteArray readFile(const QString &qsPath);
    // A failed write leaves any earlier file of that name as it was.
    qint32 writeFile(const QByteArray &qbaData,
                     const QString &qsPath,
                     bool bRelativeToProgramFolder = false);
};
