#pragma once

#include "zt_error.h"
#include "zt_file.h"
#include "zt_file_list_item.h"
#include "zt_integrity.h"
#include "zt_workfolder.h"

#include <QDateTime>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTranslator;
class ZT_DeviceWatcher;
class ZT_HelpViewer;
class ZT_trupClient;

// The maker's reusable main window: language and help menus, message boxes, the resource
// package unpacked into a per-process working folder, the integrity check that decides
// whether the program may start, device-change notifications and the update check.
// Applications derive from it and fill the virtual hooks.
class ZT_MainWindow : public QMainWindow, public zt_common
{
    Q_OBJECT
public:
    explicit ZT_MainWindow(QWidget *parent = nullptr);
    ~ZT_MainWindow() override;

    // Pads every caption with blanks to the widest one (a character above code 128 counts as
    // two columns) and ends it with ":".
    static QStringList alignCaptions(const QStringList &qsCaptions);
    // Also gives the labels one width with the text at the right, so their colons line up.
    static void alignLabels(const QList<QLabel *> &labels);
    // A family whose wide (CJK) characters take exactly two columns of its narrow ones at this
    // font's size; the system's fixed font when none is installed.
    static QString doubleWidthFamily(const QFont &font);
    // The icon the message box takes for a text: critical for an error keyword, warning for a
    // warning keyword (English or the current translation), information otherwise.
    static QMessageBox::Icon messageBoxIcon(const QString &qsMessage);
    // A compile date ("Feb  3 2022" or "Feb 03 2022") and time ("hh:mm:ss") as local ms since
    // 1970; 0 when they do not parse.
    static qint64 parseBuildTime(const QString &qsDate, const QString &qsTime);

    void setTitle(const QString &qsTitle);
    void addTranslationFile(const QString &qsResourcePath);

    // The package is checked and unpacked beside the window's construction; these wait for it.
    QString workingFolder() const;
    QStringList unpackedPaths() const;
    // Lowercase hex MD5 of the executable file, and the build time in ms since 1970.
    QString programChecksum() const;
    qint64 programBuildTime() const { return m_buildTime; }
    // The name stem the update check asks for; the application name by default.
    QString programName() const { return m_programName; }
    bool integrityPassed() const { return m_integrityPassed; }
    // The WARNING line for a program file that carries no intact resource package (help is
    // unavailable then); empty when it carries one.
    QString packageWarning() const;
    QStringList deviceList() const { return m_deviceList; }

    QMenu *languageMenu() const { return m_languageMenu; }
    // Holds the package's guides once it is unpacked (waited for here).
    QMenu *helpMenu() const;
    // Given their buttons here at the latest.
    QMessageBox *messageBox() const;
    QMessageBox *questionBox() const;
    ZT_trupClient *serverClient() const { return m_serverClient; }
    // The window the guides are shown in; null until one was asked for.
    ZT_HelpViewer *helpViewer() const;

signals:
    void verifyExeSignatureSignal();
    void illegalExeSignatureSignal();
    void legalExeSignatureSignal();
    void verifyExeCrcSignal();
    void illegalExeCrcSignal();
    void legalExeCrcSignal();
    void showMessageBox(QString qsMessage);
    void notifyExistingUsbStorageDevice();
    void deviceChangedSignal();
    void questionBoxExec();
    void msgBoxExec();
    // Requests into the client thread (queued).
    void doQuertServerTime();
    void doQueryServerFileList(QString qsCustomerID, QString qsFileName);
    void doGetFirmwareFromServer(ZT_FILE_LIST_ITEM fwItem);

public slots:
    void aboutActionTriggered();
    void helpActionTriggered();
    void helpActionTriggered(QString qsHelpFile);
    void showMessageBoxSlot(QString qsMessage);
    QMessageBox::StandardButton showQuestionMessageBox(QString qsMessage);
    void enableWindowsEvent(bool bEnabled);
    void enableWindowsEvent();

private slots:
    void englishActionTriggered();
    void chineseActionTriggered();
    void msgBoxExecSlot();
    void _notifyExistingUsbStorageDevice();
    void deviceChangedSlot();
    void verifyExeSignatureSlot();
    void illegalExeSignatureSlot();
    void legalExeSignatureSlot();
    void verifyExeCrcSlot();
    void illegalExeCrcSlot();
    void legalExeCrcSlot();

protected slots:
    virtual void serverTimeReply(qint32 i32Error, QString qsErrorMessage);
    virtual void fileListReply(qint32 i32Error, QString qsErrorMessage);
    virtual void handleFileDownloadDone(qint32 i32Error, ZT_FILE_LIST_ITEM fwItem);

protected:
    // Checks and unpacks the given file instead of the running executable (tests).
    ZT_MainWindow(const QString &qsExecutablePath, QWidget *parent);

    // Hooks, in the order of the framework's virtual table.
    virtual void retranslateUi();                                 // 1
    virtual void startUpdateCheck(bool bSkip = false);            // 2
    virtual void frameworkReserved();                             // 3
    virtual void newProgramExists(const QString &qsFileName);     // 4
    virtual void newProgramDownloaded(const QString &qsFileName); // 5
    virtual void switchToChinese();                               // 6
    virtual void switchToEnglish();                               // 7
    virtual void usbStorageDeviceArrived(const QString &qsEntry); // 8
    virtual void usbStorageDeviceRemoved(const QString &qsEntry); // 9
    virtual void onDeviceChanged();                               // 10
    virtual void reservedHook11();                                // 11
    virtual void reservedHook12();                                // 12
    virtual void startWork();                                     // 13
    virtual void workStarted();                                   // 14
    virtual void workStartedLate();                               // 15
    virtual QString helpDocumentSuffix() const;                   // 16
    virtual QStringList versionInfo();                            // 17
    virtual QString buildTime();                                  // 18

    // Asked for each changed device node before a refresh is scheduled; without one, every
    // change refreshes.
    void setDeviceChangeFilter(std::function<bool(const QString &qsPath)> filter)
    {
        m_deviceChangeFilter = std::move(filter);
    }

    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

    // Unused here (the package is read through ZT_Package), but one of the window's defined
    // members, first in their order, so a derived window that expects it finds it.
    ZT_File m_file;
    QStringList m_deviceList;
    QStringList m_translationFiles;
    QMenu *m_languageMenu = nullptr;
    QAction *m_chineseAction = nullptr;
    QAction *m_englishAction = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_documentAction = nullptr;
    QAction *m_aboutAction = nullptr;
    qint32 m_reserved1 = -1;
    qint32 m_reserved2 = -1;
    QMessageBox *m_questionBox = nullptr;
    QMessageBox *m_msgBox = nullptr;
    ZT_trupClient *m_serverClient = nullptr;
    QThread m_clientThread;
    QString m_programName;
    QString m_customerId;
    qint64 m_buildTime = 0;
    QString m_workingFolder;
    QStringList m_unpackedPaths;
    bool m_integrityPassed = false;
    bool m_windowsEventEnabled = false;
    ZT_DeviceWatcher *m_deviceWatcher = nullptr;

private:
    void buildMenus();
    // What the check and unpack beside the window's construction found.
    struct Resources
    {
        zt_integrity::Result integrity = zt_integrity::Result::Unreadable;
        QString folder;
        zt_workfolder::Identity identity;
        QStringList written;
    };
    static Resources checkAndUnpack(const QString &qsExecutablePath, QRandomGenerator random);
    void startResourceJob();
    // Waits for the check and unpack and takes what they found; once.
    void joinResourceJob();
    // Joins the check and unpack, reports a missing package and fills the help menu; once.
    void takeResources() const;
    // Starts working out the program file's MD5 in m_checksumJob; once.
    void startChecksum() const;
    void fillHelpMenu();
    // The boxes' buttons load the icon theme: given when a box is first needed.
    void giveBoxesButtons() const;
    void connectOwnSignals();
    void runIntegrityCheck();
    // Empty while the executable is acceptable, else the text shown to the user.
    QString integrityError() const;
    void startWorkWhenLegal();
    void reportIllegalExecutable();
    // A storage volume came or went: the device list and the hooks follow.
    void volumeArrived(const QString &qsDrive);
    void volumeRemoved(const QString &qsDrive);
    void applyStartUpLanguage();
    void removeTranslators();
    static QString fixedFamily();
    static bool loadQtTranslation(QTranslator *translator);
    // The folder of the checked executable, where an update is written beside it.
    QString programFolder() const;
    void reportUnwritableProgramFolder(const QString &qsFileName);

    QString m_executablePath;
    QPointer<ZT_HelpViewer> m_helpViewer;
    zt_workfolder::Identity m_folderIdentity;
    QRandomGenerator m_random{quint32(QDateTime::currentMSecsSinceEpoch())};
    QActionGroup *m_languageGroup = nullptr;
    QList<QTranslator *> m_translators;
    // Menus and actions the framework made for itself; closeEvent frees them.
    QList<QPointer<QObject>> m_ownedObjects;
    // Judged from the same read that unpacks the package, so start-up reads the file once.
    zt_integrity::Result m_integrityResult = zt_integrity::Result::Unreadable;
    // The package is checked and unpacked in m_resourceJob while the window is built; its
    // result is taken once the job has ended. The MD5 is worked out by m_checksumJob once the
    // update check starts.
    QThread *m_resourceJob = nullptr;
    std::shared_ptr<Resources> m_resources;
    bool m_resourcesTaken = false;
    QThread *m_checksumJob = nullptr;
    std::shared_ptr<QString> m_programMd5;
    mutable bool m_boxesHaveButtons = false;
    bool m_crcLegal = false;
    bool m_signatureLegal = false;
    bool m_workStarted = false;
    bool m_illegalReported = false;
    std::function<bool(const QString &)> m_deviceChangeFilter;
    // A change came while notifications were off: the next one refreshes, whatever it is.
    bool m_deviceChangeMissed = false;
};
