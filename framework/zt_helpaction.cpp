#include "zt_helpaction.h"

ZT_HelpAction::ZT_HelpAction(const QString &qsText, const QString &qsHelpFile, QObject *parent)
    : QAction(qsText, parent)
    , m_helpFile(qsHelpFile)
{
    connect(this, static_cast<void (QAction::*)(bool)>(&QAction::triggered), this,
            &ZT_HelpAction::triggeredPrivate);
}

void ZT_HelpAction::triggeredPrivate()
{
    emit triggered(m_helpFile);
}
