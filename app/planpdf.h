#pragma once

#include "zt_plan_result.h"

#include <QImage>
#include <QString>

// The HTML report of a run printed to PDF through Qt's printing support, the PER charts drawn
// as pictures from the same rows (a text document shows no inline SVG).
namespace planpdf {

QImage perChart(const QList<zt_per::ChannelRow> &rows, double limitPercent);
bool write(const zt_plan::RunResult &run, const QString &qsFileName, QString *qsError);

} // namespace planpdf
