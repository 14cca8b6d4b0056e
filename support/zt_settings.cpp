#include "zt_settings.h"

#include "zt_safefile.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSettings>

#include <atomic>

namespace {

Q_LOGGING_CATEGORY(lcSettings, "sondry.settings")

// A settings object per call, so nothing is cached between calls and every write is on disk.
class SettingsFile : public QSettings
{
public:
    SettingsFile()
        : QSettings(settingsFileName(), QSettings::IniFormat)
    {
        setIniCodec("UTF-8");
    }
};

// The file may be shared through a link, but it must lead to a regular file (or to nothing yet):
// opening a pipe would stop the program until someone writes to it.
bool settingsFileUsable()
{
    const QString name = settingsFileName();
    if (zt_safefile::targetKindOf(name) != zt_safefile::Kind::Special)
        return true;
    static std::atomic_flag told = ATOMIC_FLAG_INIT;
    if (!told.test_and_set())
        qCWarning(lcSettings, "%s",
                  qUtf8Printable(QCoreApplication::translate("zt_settings",
                                                             "ERROR: The settings file %1 is not a "
                                                             "regular file; the defaults are used")
                                     .arg(name)));
    return false;
}

} // namespace

QString settingsFileName()
{
    return QCoreApplication::applicationName() + QStringLiteral(".ini");
}

QString readSetting(const QString &qsKey)
{
    if (!settingsFileUsable())
        return QString();
    SettingsFile settings;
    return settings.value(qsKey).toString();
}

QStringList readSettings(const QStringList &keys)
{
    QStringList values;
    values.reserve(keys.size());
    if (!settingsFileUsable()) {
        for (int i = 0; i < keys.size(); ++i)
            values.append(QString());
        return values;
    }
    SettingsFile settings;
    for (const QString &key : keys)
        values.append(settings.value(key).toString());
    return values;
}

void writeSetting(const QString &qsKey, const QString &qsValue)
{
    if (!settingsFileUsable())
        return;
    SettingsFile settings;
    settings.setValue(qsKey, qsValue);
    settings.sync();
}

void writeSettings(const QList<QPair<QString, QString>> &values)
{
    if (!settingsFileUsable())
        return;
    SettingsFile settings;
    for (const auto &value : values)
        settings.setValue(value.first, value.second);
    settings.sync();
}
