#include "chart/AlarmLimits.h"

#include "chart/AnalogDial.h"
#include "chart/LimitState.h"
#include "meter/ReadingValue.h"
#include "support/Beeper.h"
#include "support/ConversionError.h"
#include "support/ErrorReport.h"
#include "support/StrictInt.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <limits>

AlarmLimits::AlarmLimits(const Controls &controls, LimitState &state, Beeper &beeper,
                         ErrorReport &errors)
    : m_controls(controls)
    , m_state(state)
    , m_beeper(beeper)
    , m_errors(errors)
{
    m_controls.Setmax->installEventFilter(this);
    m_controls.SetMin->installEventFilter(this);
}

bool AlarmLimits::readLimit(const QString &text, float *limit)
{
    // A sign alone or nothing at all is a limit of 0, so typing "-5" passes through "-".
    if (text.isEmpty() || text == u"-" || text == u"+") {
        *limit = 0.0f;
        return true;
    }
    const std::optional<qint32> value = strictToInt(text);
    if (!value) {
        m_errors.report(ConversionError {text}.message());
        return false;
    }
    *limit = float(*value);
    return true;
}

void AlarmLimits::SetmaxExit()
{
    m_state.upperLimitOn = m_controls.SetMaxB->isChecked();
    const bool read = readLimit(m_controls.Setmax->text(), &m_state.UpperLimit);
    emit limitsChanged();
    if (!read)
        return;
    m_controls.KD1->KDsetup(1);
}

void AlarmLimits::SetMinExit()
{
    m_state.lowerLimitOn = m_controls.SetMinB->isChecked();
    const bool read = readLimit(m_controls.SetMin->text(), &m_state.LowerLimit);
    emit limitsChanged();
    if (!read)
        return;
    m_controls.KD1->KDsetup(1);
}

bool AlarmLimits::SetmaxKeyPress(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
        || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return false;
    const QChar c = text.front();
    return !(text.size() == 1 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-'));
}

bool AlarmLimits::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return SetmaxKeyPress(static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

void AlarmLimits::alarmTest(float value)
{
    const LimitState &l = m_state;
    const bool alarm = (m_controls.SetMaxB->isChecked() && value > l.UpperLimit)
        || (m_controls.SetMinB->isChecked() && value < l.LowerLimit);
    if (alarm) {
        m_beeper.beep();
        m_controls.oltext->show();
    } else {
        m_controls.oltext->hide();
    }
}

void AlarmLimits::trackMinMax(const QString &valueText, const QString &unitText,
                              const QString &functionText)
{
    LimitState &l = m_state;
    // Readings are compared by their value in the unit shown, so that on another range a
    // reading of fewer counts can be the larger one. An overload or an open input has no value
    // to compare (the range it overflows is not the unit's end) and is not tracked.
    const ReadingValue::Value value = ReadingValue::of(valueText, unitText, functionText);
    const QString unit = value.unit.shown;
    if (unit == l.TrackedUnit) {
        const double v = value.inUnit();
        if (!std::isnan(v) && v >= l.RunningMax) {
            l.MaxValueText = valueText;
            l.RunningMax = v;
        }
        if (!std::isnan(v) && v <= l.RunningMin) {
            l.MinValueText = valueText;
            l.RunningMin = v;
        }
    } else {
        // A new unit starts the tracker afresh; the reading that starts it is not counted.
        l.TrackedUnit = unit;
        l.RunningMax = -std::numeric_limits<double>::infinity();
        l.RunningMin = std::numeric_limits<double>::infinity();
    }
    m_controls.MaxText->setText(l.MaxValueText);
    m_controls.MinText->setText(l.MinValueText);
    m_controls.MaxTextU->setText(unit);
    m_controls.MinTextU->setText(unit);
}
