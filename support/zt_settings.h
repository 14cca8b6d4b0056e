#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The application's INI file: application name + ".ini" in the working directory, UTF-8.
// Every call opens and closes the file, so a write is on disk when it returns.
QString settingsFileName();
QString readSetting(const QString &qsKey);
// Several keys from one reading of the file, in the order asked; a missing key gives "".
QStringList readSettings(const QStringList &keys);
void writeSetting(const QString &qsKey, const QString &qsValue);
// Several keys in one write of the file.
void writeSettings(const QList<QPair<QString, QString>> &values);
