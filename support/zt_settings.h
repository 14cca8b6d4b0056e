#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The application's INI file: application name + ".ini" in the working directory, UTF-8.
// Every call opens and closes the file, so a write is on disk when it returns.
QString settingsFileName();
QString readSetting(const QString &qsKey);
void writeSetting(const QString &qsKey, const QString &qsValue);
// Several keys in one write of the file.
void writeSettings(const QList<QPair<QString, QString>> &values);
