#pragma once

#include "zt_serial_line.h"

#include <QGroupBox>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The group "Serial Port Setting": the port list, the line settings and the Open/Close button.
// It holds the chosen values (a list's value is the data of its current item, a serial-port
// enumeration value) and stores them under their settings keys; the window applies them to its
// worker and follows the link.
class zt_serial_group : public QGroupBox
{
    Q_OBJECT
public:
    // The fields chosen from a list, top to bottom.
    enum Choice { DataBits, Parity, StopBits, FlowControl, LineInterface };
    static constexpr int ChoiceCount = LineInterface + 1;
    static constexpr quint32 DefaultBaudRate = 57600;

    explicit zt_serial_group(QWidget *parent = nullptr);

    QString portName() const { return m_portName; }
    quint32 baudRate() const { return m_baudRate; }
    qint32 choice(Choice field) const { return m_choices.at(field); }
    zt_serial_line::Interface testInterface() const
    {
        return zt_serial_line::Interface(m_choices.at(LineInterface));
    }

    // The port name of a list item: its text up to the first "(".
    void takePortText(const QString &qsItem);
    // False, with the refusal sent, when the text is no baud rate; the field then shows the
    // value in force again. Empty text is let go.
    bool takeBaudText(const QString &qsText);
    QString baudText() const;
    // One of the list's item texts, exactly, sets the value; anything else is refused and leaves
    // the value in force.
    void takeChoiceText(Choice field, const QString &qsText);

    // The line settings from the settings file; a missing or unknown text keeps the default.
    void restoreSettings();
    // The port is chosen once the list is filled.
    void restorePort();
    // The keys and texts to store at shutdown, for the window's one write.
    QList<QPair<QString, QString>> settingsToSave() const;
    void retranslate();

    QStringList portItems() const;
    QString portText() const;
    // Appends the items the list does not hold yet.
    void addPortItems(const QStringList &qsItems);
    // Removes every item the predicate calls vanished, asked just before its removal.
    void removePortItems(const std::function<bool(const QString &qsItem)> &vanished);
    // Makes the item with exactly this text current, if there is one.
    void selectPort(const QString &qsItem);
    // Makes the field's text the current item: the listed port it names exactly, else the text
    // added as a typed path.
    void takeTypedPort();

    // The button offers Close while the link is open.
    void setLinkOpen(bool bOpen);
    bool linkOpen() const { return m_linkOpen; }
    void setOpenEnabled(bool bEnabled);

signals:
    void openCloseClicked();
    // A value refused, in the words of the window's message box.
    void refused(QString qsMessage);
    // The Interface field now holds another value.
    void interfaceChanged();

private:
    struct ChoiceField
    {
        QLabel *label = nullptr;
        QComboBox *combo = nullptr;
    };

    void buildPortField();
    void showPortItems();
    void showCurrentPort();
    void showOpenCaption();
    // While no baud rate was chosen, the field shows the one the interface commonly runs at.
    void followInterface();
    QList<QLabel *> labels() const;

    QLabel *m_portLabel = nullptr;
    QComboBox *m_portCombo = nullptr;
    QLabel *m_baudRateLabel = nullptr;
    QLineEdit *m_baudRateEdit = nullptr;
    std::array<ChoiceField, ChoiceCount> m_choiceFields;
    QPushButton *m_openButton = nullptr;

    QString m_portName;
    quint32 m_baudRate = DefaultBaudRate;
    // A baud rate came from the settings file or from the operator's typing.
    bool m_baudChosen = false;
    // The text the group itself last put into the baud field.
    QString m_defaultBaudText;
    std::array<qint32, ChoiceCount> m_choices{};
    bool m_linkOpen = false;
};
