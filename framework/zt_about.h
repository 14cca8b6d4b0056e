#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QWidget;

// The About box of the framework window.
class ZT_About
{
    Q_DECLARE_TR_FUNCTIONS(ZT_ABOUT)
public:
    // The maker's line under the build time, translated.
    static QString fixedLine();

    // The rows of the box, top to bottom: the title, every version line that is neither empty
    // nor already shown, "Built on " and the build time, the fixed line.
    static QStringList lines(const QString &qsTitle,
                             const QStringList &qsVersionInfo,
                             const QString &qsBuildTime,
                             const QString &qsFixedLine);

    // Shows the box modally over parent and deletes it once it is closed.
    static void exec(QWidget *parent,
                     const QString &qsTitle,
                     const QStringList &qsVersionInfo,
                     const QString &qsBuildTime);
};
