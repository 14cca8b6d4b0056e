#pragma once

#include <QMenu>

class QAction;

// Shows where the program keeps its settings, logs and trace (the working directory) and opens
// that folder in the desktop's file manager.
class zt_working_folder_menu : public QMenu
{
    Q_OBJECT
public:
    explicit zt_working_folder_menu(QWidget *parent = nullptr);

    QAction *openAction() const { return m_openAction; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void openFolder();

    QAction *m_openAction = nullptr;
};
