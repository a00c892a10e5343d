#pragma once

#include <QObject>

class AnalogDial;
class Beeper;
class ErrorReport;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
struct LimitState;

// Upper and lower alarm limits in display counts, each switched on by its own box, and the
// tracker of the largest and smallest reading since the unit last changed.
class AlarmLimits : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QLineEdit *Setmax = nullptr;
        QLineEdit *SetMin = nullptr;
        QCheckBox *SetMaxB = nullptr;
        QCheckBox *SetMinB = nullptr;
        QLabel *MaxText = nullptr;
        QLabel *MinText = nullptr;
        QLabel *MaxTextU = nullptr;
        QLabel *MinTextU = nullptr;
        QLabel *oltext = nullptr; // "OL !!" on the dial
        AnalogDial *KD1 = nullptr;
    };

    AlarmLimits(const Controls &controls, LimitState &state, Beeper &beeper, ErrorReport &errors);

    void SetmaxExit();
    void SetMinExit();
    // Returns true when the key is to be dropped.
    bool SetmaxKeyPress(QKeyEvent *event);

    // Per reading: beeps and shows "OL !!" while a switched-on limit is exceeded.
    void alarmTest(float value);
    // Per reading, right after the alarm test: the largest and smallest reading by their value
    // in the unit shown, since the unit last changed; the panel shows their texts and the unit
    // as people write it.
    void trackMinMax(const QString &valueText, const QString &unitText,
                     const QString &functionText);

signals:
    // A limit or its switch changed.
    void limitsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reads a limit edit; false (after reporting) when its text is no number.
    bool readLimit(const QString &text, float *limit);

    Controls m_controls;
    LimitState &m_state;
    Beeper &m_beeper;
    ErrorReport &m_errors;
};
