#include "zt_settings.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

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

} // namespace

QString settingsFileName()
{
    return QCoreApplication::applicationName() + QStringLiteral(".ini");
}

QString readSetting(const QString &qsKey)
{
    SettingsFile settings;
    return settings.value(qsKey).toString();
}

void writeSetting(const QString &qsKey, const QString &qsValue)
{
    SettingsFile settings;
    settings.setValue(qsKey, qsValue);
    settings.sync();
}

void writeSettings(const QList<QPair<QString, QString>> &values)
{
    SettingsFile settings;
    for (const auto &value : values)
        settings.setValue(value.first, value.second);
    settings.sync();
}
