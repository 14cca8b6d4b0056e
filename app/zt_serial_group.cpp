/*
 * Builds the serial port form and keeps the values behind its fields: port name, baud rate and one
 * number per list. Edits arrive through signals at the take functions, which store a good value or
 * emit refused and keep the previous one. The list fields are driven by one table, so building,
 * restoring, saving and translating them are loops over the same rows. The baud rate follows the
 * chosen interface until the operator or a stored setting picks a rate, which is why the baud rate
 * is set or restored before the lists.
 */
#include "zt_serial_group.h"

#include "zt_mainwindow.h"
#include "zt_serial_settings.h"
#include "zt_settings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <optional>

namespace {

// One list field: its texts and values come from the serial-line vocabulary.
struct ChoiceRow
{
    const char *objectName;
    // Untranslated, it names the field in the refusal.
    const char *caption;
    // The %1 receives the rejected text.
    const char *invalidText;
    QStringList (*texts)();
    // Must yield a value for each entry of texts(): the constructor dereferences the result
    // without a check.
    std::optional<qint32> (*value)(const QString &qsText);
    QString (*key)();
};

QString interfaceKey()
{
    return QStringLiteral("SERIAL/interface");
}

// Turns the interface enumeration into the plain number the table's signature asks for, and passes
// on "no match" as nullopt.
std::optional<qint32> interfaceValue(const QString &qsText)
{
    if (const auto value = zt_serial_line::interfaceFromText(qsText))
        return qint32(*value);
    return std::nullopt;
}

// Indexed by zt_serial_group::Choice, so the rows must stand in the order of that enumeration. A
// row out of place would store its value under another field, and the one at LineInterface also
// drives the baud rate.
const ChoiceRow kChoiceRows[zt_serial_group::ChoiceCount] = {
    {"dataBitsCombo", QT_TRANSLATE_NOOP("zt_serial_group", "Data Bits"),
     "ERROR: Invalid Data Bits %1", zt_serial_settings::dataBitsTexts,
     zt_serial_settings::dataBitsFromText, zt_serial_settings::dataBitsKey},
    {"parityCombo", QT_TRANSLATE_NOOP("zt_serial_group", "Parity"), "ERROR: Invalid Parity %1",
     zt_serial_settings::parityTexts, zt_serial_settings::parityFromText,
     zt_serial_settings::parityKey},
    {"stopBitsCombo", QT_TRANSLATE_NOOP("zt_serial_group", "Stop Bits"),
     "ERROR: Invalid Stop Bits %1", zt_serial_settings::stopBitsTexts,
     zt_serial_settings::stopBitsFromText, zt_serial_settings::stopBitsKey},
    {"flowControlCombo", QT_TRANSLATE_NOOP("zt_serial_group", "Flow Type"),
     "ERROR: Invalid Flow Type %1", zt_serial_settings::flowControlTexts,
     zt_serial_settings::flowControlFromText, zt_serial_settings::flowControlKey},
    {"interfaceCombo", QT_TRANSLATE_NOOP("zt_serial_group", "Interface"),
     "ERROR: Invalid Interface %1", zt_serial_line::interfaceTexts, interfaceValue, interfaceKey},
};

// Compares the whole text including case and returns -1 when no item matches, which callers use as
// "not listed".
int findExactly(const QComboBox *combo, const QString &qsText)
{
    return combo->findText(qsText, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// A text that is not in the list leaves the selection as it was, so an outdated setting does not
// clear a field.
void selectText(QComboBox *combo, const QString &qsText)
{
    const int index = findExactly(combo, qsText);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// Entering the port field by Tab (or as the window's first field) selects it all with the
// cursor at the end, which scrolls the port out of sight; keep the selection, show the start.
class PortFieldStart : public QObject
{
public:
    using QObject::QObject;

protected:
    // The filter sees FocusIn before the line edit does, and the edit's own handling makes the
    // selection. The work is therefore queued to run afterwards; returning false lets the event
    // through. With the edit as context, the call is dropped if the edit is gone by then.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto *edit = static_cast<QLineEdit *>(watched);
            QMetaObject::invokeMethod(
                edit,
                [edit] {
                    // Only a complete selection is turned round. With 12 characters,
                    // setSelection(12, -12) selects from the end back to 0, so the cursor lands at
                    // the start and the field scrolls there. A partial selection or a plain click
                    // stays as it is.
                    const int length = edit->text().size();
                    if (length > 0 && edit->selectedText().size() == length)
                        edit->setSelection(length, -length);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

// Captions are set untranslated here; retranslate puts in the translated ones. The signals are
// connected before the fields are filled, because filling them is what sets the first values.
zt_serial_group::zt_serial_group(QWidget *parent)
    : QGroupBox(QStringLiteral("Serial Port Setting"), parent)
{
    setObjectName(QStringLiteral("serialGroup"));

    auto *form = new QFormLayout(this);
    // Every row on one line, every field as wide as the group allows, on every style.
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_portLabel = new QLabel(QStringLiteral("Port"), this);
    buildPortField();
    form->addRow(m_portLabel, m_portCombo);

    m_baudRateLabel = new QLabel(QStringLiteral("Baudrate"), this);
    m_baudRateEdit = new QLineEdit(this);
    m_baudRateEdit->setObjectName(QStringLiteral("baudRateEdit"));
    form->addRow(m_baudRateLabel, m_baudRateEdit);

    for (int field = 0; field < ChoiceCount; ++field) {
        const ChoiceRow &row = kChoiceRows[field];
        ChoiceField &choice = m_choiceFields[field];
        choice.label = new QLabel(QString::fromLatin1(row.caption), this);
        choice.combo = new QComboBox(this);
        choice.combo->setObjectName(QLatin1String(row.objectName));
        form->addRow(choice.label, choice.combo);
    }

    m_openButton = new QPushButton(QStringLiteral("Open"), this);
    m_openButton->setObjectName(QStringLiteral("openButton"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_openButton, 0, Qt::AlignHCenter);
    form->addRow(buttonRow);

    for (QWidget *field :
         {static_cast<QWidget *>(m_portCombo), static_cast<QWidget *>(m_baudRateEdit)})
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const ChoiceField &choice : m_choiceFields)
        choice.combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The values start from the first items: they are taken as the items go in.
    connect(m_portCombo, &QComboBox::currentTextChanged, this, &zt_serial_group::takePortText,
            Qt::QueuedConnection);
    // Judged once the operator is done: "0x" on the way to "0x1C200" is no error.
    connect(m_baudRateEdit, &QLineEdit::editingFinished, this,
            [this] { takeBaudText(m_baudRateEdit->text()); });
    // textEdited comes from typing and not from setText, so a rate filled in by followInterface
    // does not count as the operator's choice.
    connect(m_baudRateEdit, &QLineEdit::textEdited, this, [this] { m_baudChosen = true; });
    for (int field = 0; field < ChoiceCount; ++field) {
        connect(m_choiceFields[field].combo, &QComboBox::currentTextChanged, this,
                [this, field](const QString &qsText) { takeChoiceText(Choice(field), qsText); });
    }
    connect(m_openButton, &QPushButton::clicked, this, &zt_serial_group::openCloseClicked);

    // Has to precede the filling of the lists: the first interface item runs followInterface,
    // which compares the baud field with m_defaultBaudText.
    m_defaultBaudText = QString::number(DefaultBaudRate);
    m_baudRateEdit->setText(m_defaultBaudText);
    takeBaudText(m_baudRateEdit->text());
    for (int field = 0; field < ChoiceCount; ++field) {
        const ChoiceRow &row = kChoiceRows[field];
        QComboBox *combo = m_choiceFields[field].combo;
        // The first item added to an empty list becomes current and so reaches takeChoiceText,
        // which reads the number from the item's data. Text and value therefore go in with one
        // call.
        for (const QString &qsText : row.texts())
            combo->addItem(qsText, *row.value(qsText));
    }
}

void zt_serial_group::buildPortField()
{
    m_portCombo = new QComboBox(this);
    m_portCombo->setObjectName(QStringLiteral("portCombo"));
    // Devices the system does not list (pseudo-terminals) can be typed in as a path.
    m_portCombo->setEditable(true);
    // A path is taken as typed: completed from the list, "/dev/pts/1" would open "/dev/pts/10".
    m_portCombo->setCompleter(nullptr);
    // Enter adds the typed text through takeTypedPort, which knows a listed port by its name.
    m_portCombo->setInsertPolicy(QComboBox::NoInsert);
    // The port comes first in an item; show that end in the field and in the list, the whole
    // item in the list and as a tooltip.
    m_portCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The field asks for room for 24 characters however long the items are; showPortItems widens
    // the popup list separately.
    m_portCombo->setMinimumContentsLength(24);
    m_portCombo->view()->setTextElideMode(Qt::ElideRight);
    connect(m_portCombo->model(), &QAbstractItemModel::rowsInserted, this,
            &zt_serial_group::showPortItems);
    connect(m_portCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &zt_serial_group::showCurrentPort);
    if (QLineEdit *edit = m_portCombo->lineEdit()) {
        // Owned by the edit, so the filter lives exactly as long as the field it watches.
        edit->installEventFilter(new PortFieldStart(edit));
        connect(edit, &QLineEdit::returnPressed, this, &zt_serial_group::takeTypedPort);
    }
}

// Reached through a queued connection, so m_portName follows the field only after the event loop
// has run. Code that selects a port and reads the name straight away still gets the previous one.
void zt_serial_group::takePortText(const QString &qsItem)
{
    m_portName = zt_serial_settings::portNameFromItem(qsItem);
}

// Returns false only for a refused text. An empty text counts as accepted but changes nothing: the
// field stays empty and m_baudRate keeps its last rate. After a refusal the field goes back to
// that rate, so with 9600 in force a rejected entry is replaced by "9600". Listeners to refused
// run before this and still find the rejected text in baudText().
bool zt_serial_group::takeBaudText(const QString &qsText)
{
    if (qsText.isEmpty())
        return true;
    if (const auto value = zt_serial_settings::parseBaudText(qsText)) {
        m_baudRate = *value;
        return true;
    }
    emit refused(QStringLiteral("ERROR: Invalid Baudrate %1").arg(qsText));
    m_baudRateEdit->setText(QString::number(m_baudRate));
    return false;
}

QString zt_serial_group::baudText() const
{
    return m_baudRateEdit->text();
}

void zt_serial_group::takeChoiceText(Choice field, const QString &qsText)
{
    const QComboBox *combo = m_choiceFields.at(field).combo;
    // The number comes from the item's data, not from parsing the text again. A text without an
    // item is refused and m_choices keeps its value.
    const int index = findExactly(combo, qsText);
    if (index < 0) {
        emit refused(QString::fromLatin1(kChoiceRows[field].invalidText).arg(qsText));
        return;
    }
    const qint32 before = m_choices[field];
    m_choices[field] = combo->itemData(index).toInt();
    if (field == LineInterface) {
        // Runs before interfaceChanged is emitted, so listeners already find the baud rate that
        // goes with the new interface.
        followInterface();
        if (m_choices[field] != before)
            emit interfaceChanged();
    }
}

// Replaces the rate only while the field still shows the default this class put there. Switching
// to TwoWire writes TwoWireDefaultBaudRate to both the field and m_defaultBaudText, so switching
// back finds them equal and returns to DefaultBaudRate. A typed or restored rate ends this.
void zt_serial_group::followInterface()
{
    if (m_baudChosen || m_baudRateEdit->text() != m_defaultBaudText)
        return;
    const quint32 baud = testInterface() == zt_serial_line::Interface::TwoWire
                             ? quint32(zt_serial_line::TwoWireDefaultBaudRate)
                             : DefaultBaudRate;
    m_defaultBaudText = QString::number(baud);
    m_baudRateEdit->setText(m_defaultBaudText);
    // setText does not emit editingFinished, so the new rate has to be taken over by hand.
    takeBaudText(m_defaultBaudText);
}

// Reads all settings in one call and relies on getting one entry per key in the order asked: index
// 0 is the baud rate and index field + 1 the list field, so the first choice is at 1.
void zt_serial_group::restoreSettings()
{
    QStringList keys(zt_serial_settings::baudRateKey());
    for (int field = 0; field < ChoiceCount; ++field)
        keys.append(kChoiceRows[field].key());
    const QStringList stored = readSettings(keys);
    const QString &baud = stored.at(0);
    if (!baud.isEmpty()) {
        m_baudRateEdit->setText(baud);
        // Marked as chosen before the interface is selected below, or followInterface could
        // overwrite a stored rate equal to the default. A refused rate leaves the mark off, and
        // the interface may still set its own default.
        m_baudChosen = takeBaudText(baud);
    }
    for (int field = 0; field < ChoiceCount; ++field)
        selectText(m_choiceFields[field].combo, stored.at(field + 1));
}

// Call it once the system's ports are in the list: a stored port that is neither listed nor an
// existing typed path leaves the selection unchanged.
void zt_serial_group::restorePort()
{
    const QString stored = readSetting(zt_serial_settings::portKey());
    if (stored.isEmpty())
        return;
    // A typed path the system does not list is kept while its device node is there.
    if (findExactly(m_portCombo, stored) < 0 && zt_serial_settings::isTypedPath(stored)
        && QFileInfo::exists(stored))
        m_portCombo->addItem(stored);
    selectText(m_portCombo, stored);
}

// Saves the texts as shown, not the numbers behind them, because restoreSettings and restorePort
// look the entries up by text. The baud text is taken from the field even if it has not been
// judged yet.
QList<QPair<QString, QString>> zt_serial_group::settingsToSave() const
{
    QList<QPair<QString, QString>> values{
        {zt_serial_settings::portKey(), m_portCombo->currentText()},
        {zt_serial_settings::baudRateKey(), m_baudRateEdit->text()}};
    for (int field = 0; field < ChoiceCount; ++field)
        values.append({kChoiceRows[field].key(), m_choiceFields[field].combo->currentText()});
    return values;
}

void zt_serial_group::retranslate()
{
    m_portLabel->setText(tr("Port"));
    m_baudRateLabel->setText(tr("Baudrate"));
    for (int field = 0; field < ChoiceCount; ++field)
        m_choiceFields[field].label->setText(tr(kChoiceRows[field].caption));
    showOpenCaption();
    setTitle(tr("Serial Port Setting"));
    // Comes last so that the labels are passed on with their new captions.
    ZT_MainWindow::alignLabels(labels());
}

QList<QLabel *> zt_serial_group::labels() const
{
    QList<QLabel *> all{m_portLabel, m_baudRateLabel};
    for (const ChoiceField &choice : m_choiceFields)
        all << choice.label;
    return all;
}

QStringList zt_serial_group::portItems() const
{
    QStringList items;
    for (int index = 0; index < m_portCombo->count(); ++index)
        items << m_portCombo->itemText(index);
    return items;
}

QString zt_serial_group::portText() const
{
    return m_portCombo->currentText();
}

// Items are compared by whole text, so the same port with a different description is added as a
// second item.
void zt_serial_group::addPortItems(const QStringList &qsItems)
{
    for (const QString &qsItem : qsItems) {
        if (findExactly(m_portCombo, qsItem) < 0)
            m_portCombo->addItem(qsItem);
    }
}

void zt_serial_group::removePortItems(const std::function<bool(const QString &)> &vanished)
{
    // The index advances only when nothing was removed. After item 1 of three goes, the former
    // item 2 stands at 1 and must be tested there; stepping on would skip it.
    for (int index = 0; index < m_portCombo->count();) {
        if (vanished(m_portCombo->itemText(index)))
            m_portCombo->removeItem(index);
        else
            ++index;
    }
}

void zt_serial_group::selectPort(const QString &qsItem)
{
    selectText(m_portCombo, qsItem);
}

// Looks for the typed text in three steps: as a complete item, as the port name of a listed item,
// and finally as a new item. With "ttyUSB1(Adapter)" in the list, typing "ttyUSB1" selects that
// item instead of adding a second one. The loop ends at the first match because it runs only while
// index is negative.
void zt_serial_group::takeTypedPort()
{
    const QString typed = m_portCombo->currentText();
    if (typed.isEmpty())
        return;
    int index = findExactly(m_portCombo, typed);
    for (int row = 0; index < 0 && row < m_portCombo->count(); ++row) {
        // Only the whole name: "ttyUSB1" is not "ttyUSB10(...)".
        const QString item = m_portCombo->itemText(row);
        // Typed paths are left out here; they can match only by their whole text, in the search
        // above.
        if (!zt_serial_settings::isTypedPath(item)
            && zt_serial_settings::portNameFromItem(item) == typed)
            index = row;
    }
    if (index < 0) {
        m_portCombo->addItem(typed);
        index = m_portCombo->count() - 1;
    }
    m_portCombo->setCurrentIndex(index);
}

// Runs after each insertion and goes through all items. Removals do not trigger it, so the popup
// keeps its width until the next item is added.
void zt_serial_group::showPortItems()
{
    QAbstractItemView *view = m_portCombo->view();
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (int index = 0; index < m_portCombo->count(); ++index) {
        const QString text = m_portCombo->itemText(index);
        // Data is written only where the tooltip is out of date, which spares items already
        // handled by an earlier insertion a needless change signal.
        if (m_portCombo->itemData(index, Qt::ToolTipRole).toString() != text) {
            m_portCombo->setItemData(index, text, Qt::ToolTipRole);
            // New data on the current item puts its text into the field afresh.
            if (index == m_portCombo->currentIndex())
                showCurrentPort();
        }
        widest = qMax(widest, metrics.horizontalAdvance(text));
    }
    // Room beside the text for frames, a scroll bar and two average characters. With a frame of 1,
    // a scroll bar of 16 and characters of 7 pixels this is 4 + 16 + 14 = 34, so a 300-pixel item
    // needs a list 334 wide.
    const int margins = 4 * view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth)
                        + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                        + 2 * metrics.averageCharWidth();
    view->setMinimumWidth(widest + margins);
}

// Setting the cursor to 0 scrolls a long item back to its start, where the port name stands.
void zt_serial_group::showCurrentPort()
{
    m_portCombo->setToolTip(m_portCombo->currentText());
    if (QLineEdit *edit = m_portCombo->lineEdit())
        edit->setCursorPosition(0);
}

// The state is kept so that retranslate can choose the right caption again after a language
// change. Whether the button can be pressed is set separately by setOpenEnabled.
void zt_serial_group::setLinkOpen(bool bOpen)
{
    m_linkOpen = bOpen;
    showOpenCaption();
}

void zt_serial_group::showOpenCaption()
{
    m_openButton->setText(m_linkOpen ? tr("Close") : tr("Open"));
}

void zt_serial_group::setOpenEnabled(bool bEnabled)
{
    m_openButton->setEnabled(bEnabled);
}
