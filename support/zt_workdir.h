#pragma once

#include <QString>

// The folder the program keeps its settings, logs and trace in is its working directory.
namespace zt_workdir {

// Stands for the per-user application data folder (on Linux ~/.local/share/<program>), so a
// desktop menu entry need not name a path.
QString userDataToken();

// The folder an argument names, absolute; empty when the data folder is unknown.
QString resolve(const QString &qsArgument);

// Creates the folder when it is missing and makes it the working directory. False with an
// "ERROR: " message when that cannot be done.
bool enter(const QString &qsArgument, QString *qsError);

} // namespace zt_workdir
