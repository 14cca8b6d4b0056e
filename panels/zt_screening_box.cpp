/*
 * Holds the sequential test's choices in a checkable group box and converts them to and from
 * `zt_screening::Settings` and stored texts. The check mark and the three spin boxes are the only
 * state: `settings()` and `settingsToSave()` read them, `setSettings()` writes them.
 * `restoreSettings()` checks the stored texts against the spin boxes' ranges, then goes through
 * `setSettings()`. Nothing is written to the store here; the caller gets the key and text pairs.
 */
#include "zt_screening_box.h"

#include "zt_settings.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

// Restoring and saving share these keys; renaming one makes values already stored under it
// unreachable.
const QString kEnabledKey = QStringLiteral("MEASURE/screening");
const QString kRiskKey = QStringLiteral("MEASURE/screening_risk");
const QString kBandKey = QStringLiteral("MEASURE/screening_band");
const QString kMaxDwellKey = QStringLiteral("MEASURE/screening_max_dwell");

} // namespace

zt_screening_box::zt_screening_box(QWidget *parent)
    : QGroupBox(parent)
{
    setObjectName(QStringLiteral("perScreeningBox"));
    // Unchecking disables the spin boxes but keeps their values, so they are still returned and
    // saved while screening is off.
    setCheckable(true);
    setChecked(false);
    m_riskLabel = new QLabel(this);
    m_riskSpin = new QDoubleSpinBox(this);
    m_riskSpin->setObjectName(QStringLiteral("perScreeningRiskSpin"));
    m_riskSpin->setDecimals(3);
    m_riskSpin->setRange(0.001, 49.999);
    m_riskSpin->setSingleStep(0.1);
    m_bandLabel = new QLabel(this);
    m_bandSpin = new QDoubleSpinBox(this);
    m_bandSpin->setObjectName(QStringLiteral("perScreeningBandSpin"));
    m_bandSpin->setDecimals(2);
    m_bandSpin->setRange(0.01, 49.99);
    m_maxDwellLabel = new QLabel(this);
    m_maxDwellSpin = new QSpinBox(this);
    m_maxDwellSpin->setObjectName(QStringLiteral("perScreeningMaxDwellSpin"));
    m_maxDwellSpin->setRange(0, 3600000);
    m_maxDwellSpin->setSingleStep(100);
    // Must follow the ranges and decimals: a spin box clamps what it is given, and with QSpinBox's
    // default maximum of 99 a dwell of 500 would become 99.
    setSettings(zt_screening::Settings());

    auto *form = new QFormLayout(this);
    form->addRow(m_riskLabel, m_riskSpin);
    form->addRow(m_bandLabel, m_bandSpin);
    form->addRow(m_maxDwellLabel, m_maxDwellSpin);
    retranslateUi();
}

zt_screening::Settings zt_screening_box::settings() const
{
    zt_screening::Settings settings;
    settings.enabled = isChecked();
    // One spin box serves both error rates, so alpha and beta leave here equal; `setSettings()`
    // shows alpha alone.
    settings.alphaPercent = settings.betaPercent = m_riskSpin->value();
    settings.bandPercent = m_bandSpin->value();
    settings.maxDwellMs = m_maxDwellSpin->value();
    return settings;
}

void zt_screening_box::setSettings(const zt_screening::Settings &settings)
{
    setChecked(settings.enabled);
    m_riskSpin->setValue(settings.alphaPercent);
    m_bandSpin->setValue(settings.bandPercent);
    m_maxDwellSpin->setValue(settings.maxDwellMs);
}

void zt_screening_box::restoreSettings()
{
    // Starts from the defaults, so a missing or unreadable number leaves its own default and
    // doesn't affect the others.
    zt_screening::Settings settings;
    settings.enabled = readSetting(kEnabledKey) == QLatin1String("on");
    bool ok = false;
    const double risk = readSetting(kRiskKey).toDouble(&ok);
    // Checked here because `setValue()` would clamp: a stored risk of 60 is dropped for the
    // default instead of turning into 49.999.
    if (ok && risk >= m_riskSpin->minimum() && risk <= m_riskSpin->maximum())
        settings.alphaPercent = settings.betaPercent = risk;
    const double band = readSetting(kBandKey).toDouble(&ok);
    if (ok && band >= m_bandSpin->minimum() && band <= m_bandSpin->maximum())
        settings.bandPercent = band;
    const int maxDwell = readSetting(kMaxDwellKey).toInt(&ok);
    if (ok && maxDwell >= 0 && maxDwell <= m_maxDwellSpin->maximum())
        settings.maxDwellMs = maxDwell;
    setSettings(settings);
}

QList<QPair<QString, QString>> zt_screening_box::settingsToSave() const
{
    return {{kEnabledKey, isChecked() ? QStringLiteral("on") : QStringLiteral("off")},
            {kRiskKey, QString::number(m_riskSpin->value())},
            {kBandKey, QString::number(m_bandSpin->value())},
            {kMaxDwellKey, QString::number(m_maxDwellSpin->value())}};
}

void zt_screening_box::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QGroupBox::changeEvent(event);
}

void zt_screening_box::retranslateUi()
{
    setTitle(tr("Screening"));
    setToolTip(tr("Golden unit only: each channel ends as soon as its verdict is statistically "
                  "certain. A board close to the limit takes longer; use the fixed dwell for "
                  "characterisation and certification."));
    m_riskLabel->setText(tr("Risk"));
    m_riskSpin->setSuffix(tr(" %"));
    m_riskSpin->setToolTip(tr("Chance of a wrong verdict for a board whose PER is at least the "
                              "band away from the limit"));
    m_bandLabel->setText(tr("Band"));
    m_bandSpin->setSuffix(tr(" points"));
    m_bandSpin->setToolTip(tr("Around the limit, either verdict may be given"));
    m_maxDwellLabel->setText(tr("Maximum dwell"));
    m_maxDwellSpin->setSuffix(tr(" ms"));
    // Shown in place of the number at the spin box's minimum, so that minimum has to stay 0.
    m_maxDwellSpin->setSpecialValueText(tr("as the dwell"));
    m_maxDwellSpin->setToolTip(tr("A channel still undecided then takes the fixed test's "
                                  "verdict and is marked undecided"));
}
