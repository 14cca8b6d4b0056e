#include "zt_credentials.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace zt_credentials {

QString read(const QString &qsPath, QMap<QString, QString> *values)
{
#ifdef Q_OS_UNIX
    struct stat info = {};
    if (::stat(QFile::encodeName(qsPath).constData(), &info) != 0)
        return QStringLiteral("the credentials file(%1) cannot be read").arg(qsPath);
    if (info.st_mode & 077)
        return QStringLiteral("the credentials file(%1) may be read by other users, "
                              "allow only its owner (chmod 600)")
            .arg(qsPath);
#endif
    QFile file(qsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("the credentials file(%1) cannot be read").arg(qsPath);
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const int equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || equals < 0)
            continue;
        values->insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return QString();
}

} // namespace zt_credentials
