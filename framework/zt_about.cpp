/*
 * Builds the text rows of the About box and shows them in a modal dialog. exec gets its rows from
 * lines, which drops empty and repeated ones, so the text can be had without opening a window.
 */
#include "zt_about.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QString ZT_About::fixedLine()
{
    return tr("Made by KESTA for Bluetooth RF testing. All rights reserved.");
}

QStringList ZT_About::lines(const QString &qsTitle,
                            const QStringList &qsVersionInfo,
                            const QString &qsBuildTime,
                            const QString &qsFixedLine)
{
    // The title takes part in the duplicate test: title "A" with versions "A", "" and "r12" shows
    // "A" and "r12" before the two closing rows.
    QStringList shown{qsTitle};
    for (const QString &qsLine : qsVersionInfo) {
        if (!qsLine.isEmpty() && !shown.contains(qsLine, Qt::CaseSensitive))
            shown.append(qsLine);
    }
    shown.append(tr("Built on ") + qsBuildTime);
    shown.append(qsFixedLine);
    return shown;
}

void ZT_About::exec(QWidget *parent,
                    const QString &qsTitle,
                    const QStringList &qsVersionInfo,
                    const QString &qsBuildTime)
{
    // The guard covers the parent being destroyed while the box is open.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setWindowTitle(qsTitle);
    auto *layout = new QVBoxLayout(dialog);

    for (const QString &qsLine : lines(qsTitle, qsVersionInfo, qsBuildTime, fixedLine())) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(qsLine, dialog));
        // Hands the parentless row over to the dialog's layout, which then owns it.
        layout->addLayout(row);
    }

    auto *buttonRow = new QHBoxLayout;
    auto *closeButton = new QPushButton(tr("Close"), dialog);
    closeButton->setFixedWidth(60);
    QObject::connect(closeButton, &QPushButton::clicked, dialog, &QDialog::close);
    buttonRow->addWidget(closeButton);
    layout->addLayout(buttonRow);

    dialog->exec();
    // Closing only hides the dialog, so it is freed here with its labels and button. If the parent
    // took it along, the pointer is null and delete does nothing.
    delete dialog;
}
