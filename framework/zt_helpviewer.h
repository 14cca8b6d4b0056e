#pragma once

#include <QWidget>

class QTextBrowser;

// The program's own window for its guides, so help never depends on the desktop having a
// program for HTML. Links inside a guide and between guides are followed here; links to the web
// go to the desktop's browser.
class ZT_HelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit ZT_HelpViewer(QWidget *parent = nullptr);

    // Whether the viewer shows documents of this kind (HTML and plain text).
    static bool shows(const QString &qsFile);
    // Shows the document and brings the window up; false when it cannot be read.
    bool showDocument(const QString &qsFile, const QString &qsCaption);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser = nullptr;
};
