#include "zt_mainwindow.h"

#include "zt_about.h"
#include "zt_desktop.h"
#include "zt_helpaction.h"
#include "zt_helpviewer.h"
#include "zt_integrity.h"
#include "zt_package.h"
#include "zt_trupclient.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QTranslator>

// Q_INIT_RESOURCE must not sit inside a namespace.
static void initTranslationResources()
{
    Q_INIT_RESOURCE(translations);
}

namespace {

const QString kFrameworkTranslation = QStringLiteral(":/qm/framework_chinese.qm");

void ensureTranslationResources()
{
    static const bool bInitialised = (initTranslationResources(), true);
    Q_UNUSED(bInitialised)
}

int displayWidth(const QString &qsText)
{
    int width = 0;
    for (const uint codePoint : qsText.toUcs4())
        width += codePoint > 128 ? 2 : 1;
    return width;
}

bool isHelpDocument(const QFileInfo &info)
{
    static const QStringList suffixes{QStringLiteral("html"), QStringLiteral("htm"),
                                      QStringLiteral("pdf"), QStringLiteral("txt"),
                                      QStringLiteral("chm")};
    return info.isFile() && suffixes.contains(info.suffix(), Qt::CaseInsensitive);
}

// The menu caption of a document is its name without the extension.
QString helpCaption(const QFileInfo &info)
{
    return info.completeBaseName().replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

ZT_MainWindow::ZT_MainWindow(QWidget *parent)
    : ZT_MainWindow(QCoreApplication::applicationFilePath(), parent)
{}

ZT_MainWindow::ZT_MainWindow(const QString &qsExecutablePath, QWidget *parent)
    : QMainWindow(parent)
    , m_executablePath(qsExecutablePath)
{
    m_reserved1 = -1;
    m_reserved2 = -1;

    m_questionBox = new QMessageBox(this);
    m_msgBox = new QMessageBox(this);

    qRegisterMetaType<ZT_FILE_LIST_ITEM>("ZT_FILE_LIST_ITEM");
    m_serverClient = new ZT_trupClient;

    m_buildTime = parseBuildTime(QString::fromLatin1(__DATE__), QString::fromLatin1(__TIME__));

    QFont windowFont = font();
    windowFont.setPixelSize(12);
    setFont(windowFont);

    m_workingFolder = QStringLiteral("%1/%2_%3/")
                          .arg(QDir::tempPath())
                          .arg(QCoreApplication::applicationPid())
                          .arg(m_random.bounded(1000000000u));

    m_programName = QCoreApplication::applicationName();
    startResourceJob();

    buildMenus();
    setCentralWidget(new QWidget(this));
    connectOwnSignals();

    runIntegrityCheck();

    m_serverClient->moveToThreadAll(&m_clientThread);
    connect(m_serverClient, &ZT_trupClient::serverTimeReply, this, &ZT_MainWindow::serverTimeReply);
    connect(m_serverClient, &ZT_trupClient::fileDownloadDone, this,
            &ZT_MainWindow::handleFileDownloadDone);
    connect(m_serverClient, &ZT_trupClient::fileListReply, this, &ZT_MainWindow::fileListReply);
    connect(this, &ZT_MainWindow::doQuertServerTime, m_serverClient,
            &ZT_trupClient::quertServerTime, Qt::QueuedConnection);
    connect(this, &ZT_MainWindow::doQueryServerFileList, m_serverClient,
            &ZT_trupClient::queryServerFileList, Qt::QueuedConnection);
    connect(this, &ZT_MainWindow::doGetFirmwareFromServer, m_serverClient,
            &ZT_trupClient::getFirmwareFromServer, Qt::QueuedConnection);
    m_clientThread.start(QThread::InheritPriority);

    m_translationFiles.append(kFrameworkTranslation);
    applyStartUpLanguage();
}

ZT_MainWindow::~ZT_MainWindow()
{
    // What it unpacked is removed below.
    joinResourceJob();
    if (m_checksumJob) {
        m_checksumJob->wait();
        delete m_checksumJob;
        m_checksumJob = nullptr;
    }
    // The client's managers live in the client thread; it must stop before they go.
    m_clientThread.quit();
    m_clientThread.wait();
    delete m_serverClient;
    m_serverClient = nullptr;

    removeTranslators();

    if (m_folderIdentity.valid)
        zt_workfolder::remove(m_workingFolder, m_folderIdentity, m_unpackedPaths);
}

void ZT_MainWindow::startResourceJob()
{
    // Reading and checking the program file takes as long as building the window: it runs
    // beside it. The integrity gate still waits for its verdict before the work starts.
    auto resources = std::make_shared<Resources>();
    m_resources = resources;
    m_resourceJob = QThread::create([resources, path = m_executablePath, random = m_random] {
        *resources = checkAndUnpack(path, random);
    });
    m_resourceJob->start();
}

ZT_MainWindow::Resources ZT_MainWindow::checkAndUnpack(const QString &qsExecutablePath,
                                                       QRandomGenerator random)
{
    // Folders of killed runs would pile up; only ours (name, owner, process gone) are taken.
    zt_workfolder::removeStale(QDir::tempPath());
    Resources found;
    const zt_integrity::FileImage image(qsExecutablePath);
    zt_package::Package package;
    if (image.isReadable())
        found.integrity = zt_integrity::checkImage(image.bytes(), &package);
    // Nothing reaches the disk from a file that is refused.
    if (found.integrity != zt_integrity::Result::Intact || package.items.isEmpty())
        return found;
    // Made only now, exclusively: a name taken meanwhile (a link above all) is never used.
    found.folder = zt_workfolder::create(QDir::tempPath(), QCoreApplication::applicationPid(),
                                         random, &found.identity);
    if (found.folder.isEmpty())
        return found;
    if (!zt_package::unpack(package.items, found.folder, &found.written)) {
        zt_workfolder::remove(found.folder, found.identity, QStringList());
        found.identity = zt_workfolder::Identity();
        found.written.clear();
    }
    return found;
}

void ZT_MainWindow::joinResourceJob()
{
    if (!m_resourceJob)
        return;
    m_resourceJob->wait();
    delete m_resourceJob;
    m_resourceJob = nullptr;
    const Resources found = *m_resources;
    m_resources.reset();
    m_integrityResult = found.integrity;
    if (found.identity.valid) {
        m_workingFolder = found.folder;
        m_folderIdentity = found.identity;
        m_unpackedPaths = found.written;
    }
}

void ZT_MainWindow::takeResources() const
{
    if (m_resourcesTaken)
        return;
    auto *self = const_cast<ZT_MainWindow *>(this);
    self->m_resourcesTaken = true;
    self->joinResourceJob();
    if (!packageWarning().isEmpty())
        qWarning("%s", qUtf8Printable(packageWarning()));
    self->fillHelpMenu();
}

QString ZT_MainWindow::workingFolder() const
{
    takeResources();
    return m_workingFolder;
}

QStringList ZT_MainWindow::unpackedPaths() const
{
    takeResources();
    return m_unpackedPaths;
}

QMenu *ZT_MainWindow::helpMenu() const
{
    takeResources();
    return m_helpMenu;
}

QString ZT_MainWindow::packageWarning() const
{
    takeResources();
    if (m_integrityResult != zt_integrity::Result::NoPackage)
        return QString();
    return tr("WARNING: Help is unavailable: the program file carries no intact resource "
              "package.");
}

void ZT_MainWindow::startChecksum() const
{
    takeResources();
    if (m_checksumJob || m_integrityResult == zt_integrity::Result::Unreadable)
        return;
    // Only the update check needs it: it is worked out while the server answers, and never
    // where no server is asked.
    auto md5 = std::make_shared<QString>();
    auto *self = const_cast<ZT_MainWindow *>(this);
    self->m_programMd5 = md5;
    self->m_checksumJob = QThread::create([md5, path = m_executablePath] {
        const zt_integrity::FileImage image(path);
        if (image.isReadable())
            *md5 = zt_integrity::md5Hex(image.bytes());
    });
    self->m_checksumJob->start();
}

QString ZT_MainWindow::programChecksum() const
{
    startChecksum();
    if (m_checksumJob)
        m_checksumJob->wait();
    return m_programMd5 ? *m_programMd5 : QString();
}

void ZT_MainWindow::buildMenus()
{
    m_languageMenu = new QMenu(this);
    m_chineseAction = new QAction(QStringLiteral("中文(&Z)"), this);
    m_englishAction = new QAction(QStringLiteral("English(&E)"), this);
    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    for (QAction *action : {m_chineseAction, m_englishAction}) {
        action->setCheckable(true);
        m_languageGroup->addAction(action);
        m_languageMenu->addAction(action);
    }

    m_helpMenu = new QMenu(this);
    m_aboutAction = new QAction(this);
    m_ownedObjects << m_languageMenu << m_chineseAction << m_englishAction << m_languageGroup
                   << m_helpMenu << m_aboutAction;

    // The guides come before About once the package is unpacked.
    m_helpMenu->addAction(m_aboutAction);

    menuBar()->addMenu(m_languageMenu);
    menuBar()->addMenu(m_helpMenu);
}

void ZT_MainWindow::fillHelpMenu()
{
    // Closing took the menu down; nothing is left to fill.
    if (!m_helpMenu)
        return;
    const QDir helpDir(QDir(m_workingFolder).filePath(QStringLiteral("help")));
    // A folder of that name that this run did not make is nobody's help.
    const QFileInfoList entries = !m_unpackedPaths.isEmpty() && helpDir.exists()
                                      ? helpDir.entryInfoList(QDir::Files, QDir::Name)
                                      : QFileInfoList();
    bool bAny = false;
    for (const QFileInfo &info : entries) {
        if (!isHelpDocument(info))
            continue;
        auto *action = new ZT_HelpAction(helpCaption(info), info.absoluteFilePath(), this);
        connect(action, &ZT_HelpAction::triggered, this,
                qOverload<QString>(&ZT_MainWindow::helpActionTriggered));
        m_helpMenu->insertAction(m_aboutAction, action);
        m_ownedObjects << action;
        bAny = true;
    }
    // A folder holding no document is treated like a missing one, so the menu always answers.
    if (!bAny) {
        m_documentAction = new QAction(tr("Document(&H)"), this);
        connect(m_documentAction, &QAction::triggered, this,
                qOverload<>(&ZT_MainWindow::helpActionTriggered));
        m_helpMenu->insertAction(m_aboutAction, m_documentAction);
        m_ownedObjects << m_documentAction;
    }
}

void ZT_MainWindow::connectOwnSignals()
{
    connect(m_chineseAction, &QAction::triggered, this, &ZT_MainWindow::chineseActionTriggered);
    connect(m_englishAction, &QAction::triggered, this, &ZT_MainWindow::englishActionTriggered);
    connect(m_aboutAction, &QAction::triggered, this, &ZT_MainWindow::aboutActionTriggered);

    const auto queued = Qt::QueuedConnection;
    connect(this, &ZT_MainWindow::verifyExeSignatureSignal, this,
            &ZT_MainWindow::verifyExeSignatureSlot, queued);
    connect(this, &ZT_MainWindow::illegalExeSignatureSignal, this,
            &ZT_MainWindow::illegalExeSignatureSlot, queued);
    connect(this, &ZT_MainWindow::legalExeSignatureSignal, this,
            &ZT_MainWindow::legalExeSignatureSlot, queued);
    connect(this, &ZT_MainWindow::verifyExeCrcSignal, this, &ZT_MainWindow::verifyExeCrcSlot,
            queued);
    connect(this, &ZT_MainWindow::illegalExeCrcSignal, this, &ZT_MainWindow::illegalExeCrcSlot,
            queued);
    connect(this, &ZT_MainWindow::legalExeCrcSignal, this, &ZT_MainWindow::legalExeCrcSlot, queued);
    connect(this, &ZT_MainWindow::showMessageBox, this, &ZT_MainWindow::showMessageBoxSlot, queued);
    connect(this, &ZT_MainWindow::notifyExistingUsbStorageDevice, this,
            &ZT_MainWindow::_notifyExistingUsbStorageDevice, queued);
    connect(this, &ZT_MainWindow::deviceChangedSignal, this, &ZT_MainWindow::deviceChangedSlot,
            queued);
    connect(
        this, &ZT_MainWindow::questionBoxExec, this,
        [this] {
            giveBoxesButtons();
            if (m_questionBox)
                m_questionBox->exec();
        },
        queued);
    connect(this, &ZT_MainWindow::msgBoxExec, this, &ZT_MainWindow::msgBoxExecSlot, queued);
}

// ---- integrity check ----

void ZT_MainWindow::runIntegrityCheck()
{
    emit verifyExeCrcSignal();
    emit verifyExeSignatureSignal();
}

QString ZT_MainWindow::integrityError() const
{
    takeResources();
    switch (m_integrityResult) {
    case zt_integrity::Result::Intact:
    case zt_integrity::Result::NoPackage:
        break;
    case zt_integrity::Result::Tampered:
        return tr("ERROR: The program file has been altered or damaged, so the "
                  "program will not start. Please install a fresh copy.");
    case zt_integrity::Result::Unreadable:
        return tr("ERROR: The program file cannot be read to check that it is "
                  "intact, so the program will not start. Please check the "
                  "file's permissions or install a fresh copy.");
    }
    return QString();
}

void ZT_MainWindow::verifyExeCrcSlot()
{
    if (integrityError().isEmpty())
        emit legalExeCrcSignal();
    else
        emit illegalExeCrcSignal();
}

void ZT_MainWindow::verifyExeSignatureSlot()
{
    if (integrityError().isEmpty())
        emit legalExeSignatureSignal();
    else
        emit illegalExeSignatureSignal();
}

void ZT_MainWindow::legalExeCrcSlot()
{
    m_crcLegal = true;
    startWorkWhenLegal();
}

void ZT_MainWindow::legalExeSignatureSlot()
{
    m_signatureLegal = true;
    startWorkWhenLegal();
}

void ZT_MainWindow::illegalExeCrcSlot()
{
    reportIllegalExecutable();
}

void ZT_MainWindow::illegalExeSignatureSlot()
{
    reportIllegalExecutable();
}

void ZT_MainWindow::startWorkWhenLegal()
{
    if (!m_crcLegal || !m_signatureLegal || m_workStarted)
        return;
    m_workStarted = true;
    m_integrityPassed = true;
    startWork();
    workStarted();
    workStartedLate();
    emit doQuertServerTime();
}

void ZT_MainWindow::reportIllegalExecutable()
{
    if (m_illegalReported)
        return;
    m_illegalReported = true;
    m_integrityPassed = false;
    showMessageBoxSlot(integrityError());
}

// ---- captions ----

QStringList ZT_MainWindow::alignCaptions(const QStringList &qsCaptions)
{
    QStringList trimmed;
    int widest = 0;
    for (const QString &qsCaption : qsCaptions) {
        trimmed.append(qsCaption.trimmed());
        widest = qMax(widest, displayWidth(trimmed.last()));
    }
    QStringList aligned;
    for (const QString &qsCaption : qAsConst(trimmed))
        aligned.append(qsCaption + QString(widest - displayWidth(qsCaption), QLatin1Char(' '))
                       + QLatin1Char(':'));
    return aligned;
}

void ZT_MainWindow::alignLabels(const QList<QLabel *> &labels)
{
    QList<QLabel *> present;
    QStringList captions;
    for (QLabel *label : labels) {
        if (!label)
            continue;
        present.append(label);
        captions.append(label->text());
    }
    const QStringList aligned = alignCaptions(captions);
    bool bWide = false;
    for (const QString &qsCaption : qAsConst(aligned))
        bWide = bWide || displayWidth(qsCaption) != qsCaption.size();
    int widest = 0;
    for (int i = 0; i < present.size(); ++i) {
        QLabel *label = present.at(i);
        // Blanks line the captions up only where every column is equally wide, a wide
        // character two of them.
        QFont font = label->font();
        font.setFamily(bWide ? doubleWidthFamily(font) : fixedFamily());
        font.setStyleHint(QFont::TypeWriter, font.styleStrategy());
        font.setFixedPitch(true);
        label->setFont(font);
        label->setText(aligned.at(i));
        label->setMinimumWidth(0);
        widest = qMax(widest, label->sizeHint().width());
    }
    // Where no font has such columns the colons still line up: equally wide labels, the text
    // at their right edge.
    for (QLabel *label : qAsConst(present)) {
        label->setMinimumWidth(widest);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

QString ZT_MainWindow::fixedFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QString ZT_MainWindow::doubleWidthFamily(const QFont &font)
{
    static QHash<int, QString> found;
    const int key = font.pixelSize() > 0 ? font.pixelSize() : -font.pointSize();
    const auto cached = found.constFind(key);
    if (cached != found.constEnd())
        return *cached;
    QString family = fixedFamily();
    const QFontDatabase database;
    const QStringList families = database.families(QFontDatabase::SimplifiedChinese);
    for (const QString &candidate : families) {
        QFont probe = font;
        probe.setFamily(candidate);
        const QFontMetrics metrics(probe);
        const int narrow = metrics.horizontalAdvance(QLatin1Char(' '));
        if (narrow > 0 && metrics.horizontalAdvance(QLatin1Char('M')) == narrow
            && metrics.horizontalAdvance(QLatin1Char(':')) == narrow
            && metrics.horizontalAdvance(QChar(0x7aef)) == 2 * narrow
            && metrics.horizontalAdvance(QChar(0x6d41)) == 2 * narrow) {
            family = candidate;
            break;
        }
    }
    found.insert(key, family);
    return family;
}

void ZT_MainWindow::setTitle(const QString &qsTitle)
{
    setWindowTitle(qsTitle);
}

void ZT_MainWindow::addTranslationFile(const QString &qsResourcePath)
{
    // The application may name a catalogue the framework already loads.
    if (!m_translationFiles.contains(qsResourcePath))
        m_translationFiles.append(qsResourcePath);
}

// ---- languages ----

void ZT_MainWindow::applyStartUpLanguage()
{
    // Virtual calls from here reach only this class; the application repeats the switch at
    // the end of its own constructor.
    if (QLocale::system().language() == QLocale::Chinese)
        switchToChinese();
    else
        switchToEnglish();
}

void ZT_MainWindow::chineseActionTriggered()
{
    switchToChinese();
}

void ZT_MainWindow::englishActionTriggered()
{
    switchToEnglish();
}

void ZT_MainWindow::removeTranslators()
{
    for (QTranslator *translator : qAsConst(m_translators)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    m_translators.clear();
}

void ZT_MainWindow::switchToChinese()
{
    ensureTranslationResources();
    removeTranslators();
    for (const QString &qsFile : qAsConst(m_translationFiles)) {
        auto *translator = new QTranslator(this);
        if (translator->load(qsFile)) {
            QCoreApplication::installTranslator(translator);
            m_translators.append(translator);
        } else {
            qWarning("Translation file %s could not be loaded", qUtf8Printable(qsFile));
            delete translator;
        }
    }
    // Qt's own texts (the boxes' OK, Yes and No among them) come with Qt, not the program.
    auto *qtTranslator = new QTranslator(this);
    if (loadQtTranslation(qtTranslator)) {
        QCoreApplication::installTranslator(qtTranslator);
        m_translators.append(qtTranslator);
    } else {
        delete qtTranslator;
    }
    if (m_chineseAction)
        m_chineseAction->setChecked(true);
    retranslateUi();
}

bool ZT_MainWindow::loadQtTranslation(QTranslator *translator)
{
    const QString name = QStringLiteral("qtbase_zh_CN");
    // A Windows installation carries them beside the program; a Linux one has Qt's.
    for (const QString &folder :
         {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
          QLibraryInfo::location(QLibraryInfo::TranslationsPath)}) {
        if (translator->load(name, folder))
            return true;
    }
    return false;
}

void ZT_MainWindow::switchToEnglish()
{
    removeTranslators();
    if (m_englishAction)
        m_englishAction->setChecked(true);
    retranslateUi();
}

void ZT_MainWindow::retranslateUi()
{
    if (m_languageMenu)
        m_languageMenu->setTitle(tr("Language(&L)"));
    if (m_helpMenu)
        m_helpMenu->setTitle(tr("Help(&H)"));
    if (m_aboutAction)
        m_aboutAction->setText(tr("About(&A)"));
    if (m_documentAction)
        m_documentAction->setText(tr("Document(&H)"));
}

// ---- message boxes ----

QMessageBox::Icon ZT_MainWindow::messageBoxIcon(const QString &qsMessage)
{
    // The English keywords count in every language: many errors reach the box untranslated.
    if (qsMessage.contains(QStringLiteral("错误")) || qsMessage.contains(QLatin1String("ERROR"))
        || qsMessage.contains(tr("ERROR")))
        return QMessageBox::Critical;
    if (qsMessage.contains(QStringLiteral("警告")) || qsMessage.contains(QLatin1String("WARNING"))
        || qsMessage.contains(tr("WARNING")))
        return QMessageBox::Warning;
    return QMessageBox::Information;
}

void ZT_MainWindow::showMessageBoxSlot(QString qsMessage)
{
    if (!m_msgBox)
        return;
    if (m_questionBox)
        m_questionBox->hide();
    m_msgBox->hide();
    giveBoxesButtons();
    m_msgBox->setWindowTitle(windowTitle());
    m_msgBox->setText(qsMessage);
    m_msgBox->setIcon(messageBoxIcon(qsMessage));
    emit msgBoxExec();
}

void ZT_MainWindow::msgBoxExecSlot()
{
    giveBoxesButtons();
    if (m_msgBox && !m_msgBox->isVisible())
        m_msgBox->exec();
}

QMessageBox *ZT_MainWindow::messageBox() const
{
    giveBoxesButtons();
    return m_msgBox;
}

QMessageBox *ZT_MainWindow::questionBox() const
{
    giveBoxesButtons();
    return m_questionBox;
}

void ZT_MainWindow::giveBoxesButtons() const
{
    if (m_boxesHaveButtons)
        return;
    m_boxesHaveButtons = true;
    if (m_questionBox)
        m_questionBox->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    if (m_msgBox)
        m_msgBox->setStandardButtons(QMessageBox::Ok);
}

QMessageBox::StandardButton ZT_MainWindow::showQuestionMessageBox(QString qsMessage)
{
    if (!m_questionBox)
        return QMessageBox::NoButton;
    giveBoxesButtons();
    m_questionBox->setWindowTitle(windowTitle());
    m_questionBox->setText(qsMessage);
    QPointer<QMessageBox> box = m_questionBox;
    const int pressed = box->exec();
    return box ? QMessageBox::StandardButton(pressed) : QMessageBox::NoButton;
}

// ---- help and about ----

void ZT_MainWindow::aboutActionTriggered()
{
    ZT_About::exec(this, windowTitle(), versionInfo(), buildTime());
}

void ZT_MainWindow::helpActionTriggered()
{
    takeResources();
    const QDir helpDir(QDir(m_workingFolder).filePath(QStringLiteral("help")));
    const QString qsSuffix = helpDocumentSuffix();
    if (!packageWarning().isEmpty()) {
        showMessageBoxSlot(tr("No help document, please contact KESTA if you need help.")
                           + QLatin1Char('\n') + packageWarning());
        return;
    }
    if (!m_unpackedPaths.isEmpty() && helpDir.exists() && !qsSuffix.isEmpty()) {
        const QFileInfoList entries = helpDir.entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &info : entries) {
            if (info.fileName().endsWith(qsSuffix, Qt::CaseInsensitive)) {
                helpActionTriggered(info.absoluteFilePath());
                return;
            }
        }
    }
    showMessageBoxSlot(tr("No help document, please contact KESTA if you need help."));
}

void ZT_MainWindow::helpActionTriggered(QString qsHelpFile)
{
    if (ZT_HelpViewer::shows(qsHelpFile)) {
        if (!m_helpViewer)
            m_helpViewer = new ZT_HelpViewer(this);
        if (!m_helpViewer->showDocument(qsHelpFile, QFileInfo(qsHelpFile).completeBaseName()))
            showMessageBoxSlot(tr("ERROR: Cannot read the help document %1")
                                   .arg(QDir::toNativeSeparators(qsHelpFile)));
        return;
    }
    // Kinds the viewer cannot show still need a program of the desktop's.
    if (!zt_desktop::openWithDesktop(qsHelpFile))
        showMessageBoxSlot(tr("ERROR: No program is set up to show the help document %1")
                               .arg(QDir::toNativeSeparators(qsHelpFile)));
}

ZT_HelpViewer *ZT_MainWindow::helpViewer() const
{
    return m_helpViewer;
}

// ---- closing ----

void ZT_MainWindow::closeEvent(QCloseEvent *event)
{
    for (QMessageBox **box : {&m_msgBox, &m_questionBox}) {
        if (!*box)
            continue;
        QMessageBox *doomed = *box;
        *box = nullptr;
        doomed->setParent(nullptr);
        delete doomed;
    }

    for (const QPointer<QObject> &object : qAsConst(m_ownedObjects))
        delete object.data();
    m_ownedObjects.clear();
    m_languageMenu = nullptr;
    m_chineseAction = nullptr;
    m_englishAction = nullptr;
    m_languageGroup = nullptr;
    m_helpMenu = nullptr;
    m_documentAction = nullptr;
    m_aboutAction = nullptr;

    QMainWindow::closeEvent(event);
}

// ---- hooks left empty by the framework ----

void ZT_MainWindow::frameworkReserved() {}

void ZT_MainWindow::onDeviceChanged() {}

void ZT_MainWindow::reservedHook11() {}

void ZT_MainWindow::reservedHook12() {}

void ZT_MainWindow::startWork() {}

void ZT_MainWindow::workStarted() {}

void ZT_MainWindow::workStartedLate() {}

QString ZT_MainWindow::helpDocumentSuffix() const
{
    return QStringLiteral(".html");
}
